// GCC's runtime header does not parse under automatic reference counting, and
// the type check only needs the few runtime types GNUstep's headers name. The
// rest of the runtime comes from GCC's <objc/objc.h>.
#pragma once
#include <objc/objc.h>

typedef struct objc_method* Method;
typedef struct objc_ivar* Ivar;
typedef struct objc_property* objc_property_t;
