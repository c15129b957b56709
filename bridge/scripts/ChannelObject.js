// The channel object: `window.ipc.postMessage(text)` hands the text to the web
// view's script-message channel. The handler and its postMessage are taken
// here, before any page script runs, so a page that later replaces
// `window.webkit` or the handler's prototype cannot see what goes through. The
// channel token (empty where the platform needs none) stays in this closure:
// the source of the function a page can reach never contains it.
(function () {
    const channelToken = __TEMPLATE_channel_token__;
    const apply = Reflect.apply;
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers ? handlers[__TEMPLATE_channel_name__] : undefined;
    const post = handler ? handler.postMessage : () => {
        throw new TypeError("the web view has no message channel");
    };
    Object.defineProperty(window, "ipc", {
        value: Object.freeze({
            // Only text goes through with the token: anything else reaches
            // the shell without it and is dropped there, as the channel
            // carries text alone.
            postMessage: (message) =>
                apply(post, handler, [typeof message === "string" ? channelToken + message : message]),
        }),
    });
})();
