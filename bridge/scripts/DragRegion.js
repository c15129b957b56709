// Elements marked with the drag-region attribute move the window: a single
// press starts a native drag, and a double click that does not move toggles
// maximization. The attribute value "false" switches an element off.
(function () {
    const internals = window[__TEMPLATE_internals__];
    const attribute = __TEMPLATE_drag_region_attribute__;
    let doubleClickAt = null;

    function isDragRegion(target) {
        return target instanceof Element && target.hasAttribute(attribute)
            && target.getAttribute(attribute) !== "false";
    }

    document.addEventListener("mousedown", (event) => {
        if (!isDragRegion(event.target) || event.button !== 0) {
            return;
        }
        if (event.detail === 2) {
            doubleClickAt = { x: event.clientX, y: event.clientY };
            return;
        }
        if (event.detail === 1) {
            event.preventDefault();
            event.stopImmediatePropagation();
            internals.invoke("plugin:window|" + "start_dragging");
        }
    });

    document.addEventListener("mouseup", (event) => {
        if (!isDragRegion(event.target) || event.button !== 0 || event.detail !== 2 || doubleClickAt === null) {
            return;
        }
        if (event.clientX === doubleClickAt.x && event.clientY === doubleClickAt.y) {
            internals.invoke("plugin:window|internal_toggle_maximize");
        }
    });
})();
