// The send function behind the internals object's `postMessage`. The invoke key
// lives only in this closure: no global ever holds it, so page code can only
// send calls through `invoke`, never forge the key itself.
//
// Page code runs after this script and may replace any global or prototype
// member, so everything the send function calls is taken here, at the start of
// the document, and every object that carries the key has no prototype: no
// getter, setter or replaced function of the page ever sees a request, its
// headers or the message text while the key is in them.
(function () {
    const invokeKey = __TEMPLATE_invoke_key__;
    const osName = __TEMPLATE_os_name__;
    const fetchChannelDataCommand = __TEMPLATE_fetch_command__;
    const internals = window[__TEMPLATE_internals__];
    const toBridgeMethod = __TEMPLATE_to_bridge_method__;

    const apply = Reflect.apply;
    const defineProperty = Object.defineProperty;
    const assign = Object.assign;
    const fromEntries = Object.fromEntries;
    const stringify = JSON.stringify;
    const isArray = Array.isArray;
    const arrayFrom = Array.from;
    const isView = ArrayBuffer.isView;
    const encodeComponent = encodeURIComponent;
    const toText = String;
    const warn = console.warn;
    const consoleObject = console;
    const fetchFunction = fetch;
    const HeadersClass = Headers;
    const MapClass = Map;
    const Uint8ArrayClass = Uint8Array;
    const ArrayBufferClass = ArrayBuffer;
    const headersForEach = Headers.prototype.forEach;
    const headersGet = Headers.prototype.get;
    const mapEntries = Map.prototype.entries;
    const then = Promise.prototype.then;
    const responseHeaders = Object.getOwnPropertyDescriptor(Response.prototype, "headers").get;
    const responseJson = Response.prototype.json;
    const responseText = Response.prototype.text;
    const responseArrayBuffer = Response.prototype.arrayBuffer;
    const split = String.prototype.split;
    const toLowerCase = String.prototype.toLowerCase;
    const ipcPost = window.ipc.postMessage;
    const bridgeScheme = __TEMPLATE_bridge_scheme__;
    const statusHeader = __TEMPLATE_response_status_header__;
    const contentTypeName = "content-type";
    const callbackHeader = apply(toLowerCase, __TEMPLATE_callback_header__, []);
    const errorHeader = apply(toLowerCase, __TEMPLATE_error_header__, []);
    const invokeKeyHeader = apply(toLowerCase, __TEMPLATE_invoke_key_header__, []);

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
        if (value instanceof MapClass) {
            return fromEntries(apply(mapEntries, value, []));
        }
        if (value instanceof Uint8ArrayClass) {
            return arrayFrom(value);
        }
        if (value instanceof ArrayBufferClass) {
            return arrayFrom(new Uint8ArrayClass(value));
        }
        if (typeof value[toBridgeMethod] === "function") {
            return value[toBridgeMethod]();
        }
        return value;
    }

    function encodePayload(payload) {
        if (payload instanceof ArrayBufferClass || isView(payload) || isArray(payload)) {
            return { __proto__: null, body: payload, contentType: "application/octet-stream" };
        }
        return { __proto__: null, body: stringify(payload, replacer), contentType: "application/json" };
    }

    // The page's own headers, whatever form it gave them in, as an object
    // without a prototype that maps lower-case names to values.
    function headerRecord(given) {
        const record = { __proto__: null };
        if (given) {
            apply(headersForEach, new HeadersClass(given), [
                (value, name) => {
                    record[name] = value;
                },
            ]);
        }
        return record;
    }

    function readAnswer(response) {
        const headers = apply(responseHeaders, response, []);
        const status = apply(headersGet, headers, [statusHeader]);
        const contentType = apply(split, apply(headersGet, headers, [contentTypeName]) || "", [","])[0];
        let reader = responseArrayBuffer;
        if (contentType === "application/json") {
            reader = responseJson;
        } else if (contentType === "text/plain") {
            reader = responseText;
        }
        return { __proto__: null, ok: status === "ok", reading: apply(reader, response, []) };
    }

    function sendByMessage(message) {
        const options = assign({ __proto__: null }, message.options);
        // A Headers object or a list of pairs would be lost on the way through
        // JSON, so it travels as a plain object of names to values.
        if (options.headers instanceof HeadersClass || isArray(options.headers)) {
            options.headers = headerRecord(options.headers);
        }
        options.customProtocolIpcBlocked = customProtocolFailed;
        const data = {
            __proto__: null,
            cmd: message.cmd,
            callback: message.callback,
            error: message.error,
            options,
            payload: message.payload,
            [__TEMPLATE_invoke_key_member__]: invokeKey,
        };
        apply(ipcPost, undefined, [stringify(data, replacer)]);
    }

    function fallBack(message, reason) {
        apply(warn, consoleObject, [
            __TEMPLATE_toolkit__ + ": the " + bridgeScheme
                + " scheme request failed, so this and every later call of the page goes by the"
                + " message channel:",
            reason,
        ]);
        customProtocolFailed = true;
        sendByMessage(message);
    }

    function sendByScheme(message) {
        const encoded = encodePayload(message.payload);
        // Given headers go under the call's, which replace any of the same name.
        const headers = headerRecord(message.options && message.options.headers);
        headers[contentTypeName] = encoded.contentType;
        headers[callbackHeader] = toText(message.callback);
        headers[errorHeader] = toText(message.error);
        headers[invokeKeyHeader] = invokeKey;
        const url = bridgeScheme + "://localhost/" + encodeComponent(message.cmd);
        const request = fetchFunction(url, { __proto__: null, method: "POST", body: encoded.body, headers });
        // Only a request that failed may go again by the message channel: once
        // an answer arrived the call has run, so an answer whose body cannot be
        // read fails the call instead of sending it a second time.
        apply(then, request, [
            (response) => {
                const answer = readAnswer(response);
                apply(then, answer.reading, [
                    (data) => internals.runCallback(answer.ok ? message.callback : message.error, data),
                    (reason) => internals.runCallback(message.error, toText(reason)),
                ]);
            },
            (reason) => fallBack(message, reason),
        ]);
    }

    defineProperty(internals, "postMessage", {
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
