// The channel object: `window.ipc.postMessage(text)` hands the text to the web
// view's script-message channel. The platform layer supplies the forwarding
// expression, which reads the text from `message`.
Object.defineProperty(window, "ipc", {
    value: Object.freeze({
        postMessage: (message) => (__TEMPLATE_forward__),
    }),
});
