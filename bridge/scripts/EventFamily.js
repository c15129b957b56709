// The page half of the event family: forgetting a listener registered in the
// listener table.
(function () {
    const internals = window[__TEMPLATE_internals__];
    const eventInternals = {};
    Object.defineProperty(eventInternals, "unregisterListener", {
        value: function unregisterListener(event, eventId) {
            const table = window.__internal_unstable_listeners_object_id__;
            const listeners = table ? table[event] : undefined;
            if (listeners && Object.prototype.hasOwnProperty.call(listeners, eventId)) {
                internals.unregisterCallback(listeners[eventId].handlerId);
            }
        },
    });
    Object.defineProperty(window, __TEMPLATE_event_internals__, { value: eventInternals });
})();
