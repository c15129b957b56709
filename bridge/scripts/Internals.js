// The presence flag and the bridge internals object. The internals object is
// only created when the global does not exist yet, so a page that was given one
// by other means keeps it.
(function () {
    Object.defineProperty(window, __TEMPLATE_presence_flag__, { value: true });
    if (!(__TEMPLATE_internals__ in window)) {
        Object.defineProperty(window, __TEMPLATE_internals__, { value: { plugins: {} } });
    }
})();
