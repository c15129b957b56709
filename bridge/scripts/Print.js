// Printing goes through the webview family rather than the browser's own
// dialog. An ordinary assignment, so a page may still put its own in place.
window.print = function print() {
    return window[__TEMPLATE_internals__].invoke("plugin:webview|print");
};
