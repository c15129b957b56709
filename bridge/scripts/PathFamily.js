// Separators of file paths on this platform.
Object.defineProperty(window[__TEMPLATE_internals__].plugins, "path", {
    value: { sep: "/", delimiter: ":" },
});
