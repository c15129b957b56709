// The send function behind the internals object's `postMessage`. The invoke key
// is kept in this closure rather than on a global. That does not hide it from
// page code: the key travels with every call, in a request header or in the
// message text, through functions the page can replace.
(function () {
    const invokeKey = __TEMPLATE_invoke_key__;
    const osName = __TEMPLATE_os_name__;
    const fetchChannelDataCommand = __TEMPLATE_fetch_command__;
    const internals = window[__TEMPLATE_internals__];
    const toBridgeMethod = __TEMPLATE_to_bridge_method__;

    // Set by the first failed request to the bridge scheme and never cleared:
    // once the scheme has failed in this document, every later call goes by the
    // message channel instead of failing again.
    let customProtocolFailed = false;

    function replacer(_key, value) {
        // Most values are text, numbers and plain objects; anything that is
        // not an object goes through as it is without the checks below.
        if (value === null || typeof value !== "object") {
            return value;
        }
        if (value instanceof Map) {
            return Object.fromEntries(value.entries());
        }
        if (value instanceof Uint8Array) {
            return Array.from(value);
        }
        if (value instanceof ArrayBuffer) {
            return Array.from(new Uint8Array(value));
        }
        if (typeof value[toBridgeMethod] === "function") {
            return value[toBridgeMethod]();
        }
        return value;
    }

    function encodePayload(payload) {
        if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload)) {
            return { body: payload, contentType: "application/octet-stream" };
        }
        return { body: JSON.stringify(payload, replacer), contentType: "application/json" };
    }

    function readAnswer(response) {
        const status = response.headers.get(__TEMPLATE_response_status_header__);
        const contentType = (response.headers.get("content-type") || "").split(",")[0];
        let reading;
        if (contentType === "application/json") {
            reading = response.json();
        } else if (contentType === "text/plain") {
            reading = response.text();
        } else {
            reading = response.arrayBuffer();
        }
        return reading.then((data) => ({ ok: status === "ok", data }));
    }

    function sendByMessage(message) {
        const options = Object.assign({}, message.options);
        // A Headers object or a list of pairs would be lost on the way through
        // JSON, so it travels as a plain object of names to values.
        if (options.headers instanceof Headers || Array.isArray(options.headers)) {
            options.headers = Object.fromEntries(new Headers(options.headers).entries());
        }
        options.customProtocolIpcBlocked = customProtocolFailed;
        const data = {
            cmd: message.cmd,
            callback: message.callback,
            error: message.error,
            options,
            payload: message.payload,
            [__TEMPLATE_invoke_key_member__]: invokeKey,
        };
        window.ipc.postMessage(JSON.stringify(data, replacer));
    }

    function sendByScheme(message) {
        const { body, contentType } = encodePayload(message.payload);
        const callHeaders = {
            "Content-Type": contentType,
            [__TEMPLATE_callback_header__]: String(message.callback),
            [__TEMPLATE_error_header__]: String(message.error),
            [__TEMPLATE_invoke_key_header__]: invokeKey,
        };
        // Most calls give no headers of their own and send the plain object;
        // given headers are merged under the call's, which replace any of the
        // same name.
        const given = message.options && message.options.headers;
        let headers = callHeaders;
        if (given) {
            headers = new Headers(given);
            for (const [name, value] of Object.entries(callHeaders)) {
                headers.set(name, value);
            }
        }
        const url = internals.convertFileSrc(message.cmd, __TEMPLATE_bridge_scheme__);
        fetch(url, { method: "POST", body, headers })
            .then(readAnswer)
            .then(
                // Running the callback stays outside the failure path: a page
                // callback that throws must not make the call go out twice.
                (answer) => internals.runCallback(answer.ok ? message.callback : message.error, answer.data),
                (reason) => {
                    console.warn(
                        __TEMPLATE_toolkit__ + ": the " + __TEMPLATE_bridge_scheme__
                            + " scheme request failed, so this and every later call of the page goes by the"
                            + " message channel:",
                        reason
                    );
                    customProtocolFailed = true;
                    sendByMessage(message);
                }
            );
    }

    Object.defineProperty(internals, "postMessage", {
        value: (message) => {
            // Where the scheme only carries channel data (Android), every other
            // command goes by the message channel.
            const schemeUsable = osName !== "android" || message.cmd === fetchChannelDataCommand;
            if (!customProtocolFailed && schemeUsable) {
                sendByScheme(message);
            } else {
                sendByMessage(message);
            }
        },
    });
})();
