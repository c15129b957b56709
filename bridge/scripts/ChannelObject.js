// The channel object: `window.ipc.postMessage(text)` hands the text to the
// shell. Where the web process gave this document a sender of its own, which
// tells the shell exactly which document posts, the text goes through it and
// the sender is taken off the window before any page script can reach it;
// otherwise it goes to the web view's script-message handler. Either is taken
// here, before any page script runs, so a page that later replaces
// `window.webkit` or a prototype cannot see what goes through. The channel
// token (empty where the platform needs none) stays in this closure: the
// source of the function a page can reach never contains it.
(function () {
    const channelToken = __TEMPLATE_channel_token__;
    const apply = Reflect.apply;
    const senderName = __TEMPLATE_document_sender__;
    const sender = window[senderName];
    delete window[senderName];
    let target = undefined;
    let post = sender;
    if (typeof sender !== "function") {
        const handlers = window.webkit && window.webkit.messageHandlers;
        target = handlers ? handlers[__TEMPLATE_channel_name__] : undefined;
        post = target ? target.postMessage : () => {
            throw new TypeError("the web view has no message channel");
        };
    }
    Object.defineProperty(window, "ipc", {
        value: Object.freeze({
            // Only text goes through with the token: anything else reaches
            // the shell without it and is dropped there, as the channel
            // carries text alone.
            postMessage: (message) =>
                apply(post, target, [typeof message === "string" ? channelToken + message : message]),
        }),
    });
})();
