// The core of the page bridge: the pattern record, the call router, the
// callback registry, `invoke` and the event dispatch function. Everything the
// page can reach is defined read-only so page code can neither replace nor
// delete it.
(function () {
    __TEMPLATE_freeze_prototype__

    const internals = window[__TEMPLATE_internals__];
    const define = (target, name, value) => Object.defineProperty(target, name, { value });
    const hasOwn = (object, name) => Object.prototype.hasOwnProperty.call(object, name);

    function deepFreeze(object) {
        for (const name of Reflect.ownKeys(object)) {
            const value = object[name];
            if (value !== null && typeof value === "object") {
                deepFreeze(value);
            }
        }
        return Object.freeze(object);
    }

    define(internals, __TEMPLATE_pattern_member__, deepFreeze({ pattern: __TEMPLATE_pattern__ }));

    const pattern = internals[__TEMPLATE_pattern_member__].pattern;
    define(
        internals,
        "ipc",
        Object.freeze(function ipc(message) {
            if (pattern === "brownfield") {
                internals.postMessage(message);
                return;
            }
            console.error(
                __TEMPLATE_toolkit__ + ': the bridge pattern "' + pattern + '" is not supported here; "'
                    + (message && message.cmd) + '" was not sent'
            );
        })
    );

    define(internals, "convertFileSrc", function convertFileSrc(filePath, protocol = "asset") {
        return protocol + "://localhost/" + encodeURIComponent(filePath);
    });

    const callbacks = new Map();

    // Callback numbers come from the system's random source in batches: every
    // call registers two, and a draw of its own for each would cost more than
    // the rest of the registration.
    const randomIds = new Uint32Array(64);
    let nextRandomId = randomIds.length;

    function drawRandomId() {
        if (nextRandomId === randomIds.length) {
            crypto.getRandomValues(randomIds);
            nextRandomId = 0;
        }
        return randomIds[nextRandomId++];
    }

    function transformCallback(callback, once = false) {
        let id;
        do {
            id = drawRandomId();
        } while (callbacks.has(id));
        callbacks.set(id, (data) => {
            if (once) {
                callbacks.delete(id);
            }
            return callback ? callback(data) : undefined;
        });
        return id;
    }

    function unregisterCallback(id) {
        callbacks.delete(id);
    }

    function runCallback(id, data) {
        const wrapper = callbacks.get(id);
        if (wrapper) {
            return wrapper(data);
        }
        console.warn(
            __TEMPLATE_toolkit__ + ": there is no callback with the id " + id + ". This can happen when the page"
                + " was reloaded while the shell was still working on an asynchronous call."
        );
        return undefined;
    }

    define(internals, "transformCallback", transformCallback);
    define(internals, "unregisterCallback", unregisterCallback);
    define(internals, "runCallback", runCallback);
    define(internals, "callbacks", callbacks);

    // Sends that wait for the router to appear, and whether a wait is running.
    const pending = [];
    let waiting = false;

    function invoke(cmd, payload = {}, options) {
        return new Promise((resolve, reject) => {
            const callback = transformCallback((data) => {
                resolve(data);
                unregisterCallback(error);
            }, true);
            const error = transformCallback((data) => {
                reject(data);
                unregisterCallback(callback);
            }, true);
            const send = () => {
                // A payload or options that cannot be sent (a cycle, invalid
                // headers) rejects this call instead of escaping to the caller
                // and leaving both callbacks registered.
                try {
                    internals.ipc({ cmd, callback, error, payload, options });
                } catch (reason) {
                    unregisterCallback(callback);
                    unregisterCallback(error);
                    reject(reason);
                }
            };
            if (typeof internals.ipc === "function") {
                send();
                return;
            }
            pending.push(send);
            if (!waiting) {
                waiting = true;
                const timer = setInterval(() => {
                    if (typeof internals.ipc !== "function") {
                        return;
                    }
                    clearInterval(timer);
                    waiting = false;
                    for (const queued of pending.splice(0)) {
                        queued();
                    }
                }, 50);
            }
        });
    }

    define(internals, "invoke", invoke);

    define(window, "__internal_unstable_listeners_function_id__", function (eventData, ids) {
        const table = window.__internal_unstable_listeners_object_id__;
        const listeners = table ? table[eventData.event] : undefined;
        if (!listeners) {
            return;
        }
        for (const id of ids) {
            if (hasOwn(listeners, id)) {
                eventData.id = id;
                internals.runCallback(listeners[id].handlerId, eventData);
            }
        }
    });
})();
