// GNUstep's version macros include this header, which Debian's runtime does
// not ship; the blocks runtime it stands for is declared in <Block.h>.
#pragma once
#include <Block.h>
