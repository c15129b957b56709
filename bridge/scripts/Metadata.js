// Which window and which web view this page lives in.
Object.defineProperty(window[__TEMPLATE_internals__], "metadata", {
    value: {
        currentWindow: { label: __TEMPLATE_window_label__ },
        currentWebview: { label: __TEMPLATE_webview_label__ },
    },
});
