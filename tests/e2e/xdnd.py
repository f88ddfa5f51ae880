"""Drags files onto a window as a file manager does, through the XDND protocol (version 5): the
helper owns the drag's selection, tells the window a drag entered and where it is, drops, and
hands the files' addresses over when the window asks for them."""
import time
from urllib.parse import quote

from Xlib import X, Xatom, display as xdisplay
from Xlib.protocol import event


def drop_files(window_id, x, y, paths, timeout=15.0):
    """Drops the files on the window at root position x, y. Returns whether the window accepted
    the drop and said it was finished with it."""
    d = xdisplay.Display()
    atom = d.intern_atom
    uri_list = atom("text/uri-list")
    root = d.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
    target = d.create_resource_object("window", window_id)
    data = "".join("file://" + quote(path) + "\r\n" for path in paths).encode()

    source.set_selection_owner(atom("XdndSelection"), X.CurrentTime)

    def send(kind, values):
        message = event.ClientMessage(window=target, client_type=atom(kind),
                                      data=(32, (values + [0] * 5)[:5]))
        target.send_event(message, event_mask=0)
        d.flush()

    def wait(kind, seconds):
        end = time.time() + seconds
        while time.time() < end:
            while d.pending_events():
                e = d.next_event()
                if e.type == X.SelectionRequest:
                    answer(e)
                elif e.type == X.ClientMessage and e.client_type == atom(kind):
                    return e
            time.sleep(0.02)
        return None

    def answer(request):
        prop = request.property or request.target
        if request.target == uri_list:
            request.requestor.change_property(prop, uri_list, 8, data)
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=request.time, requestor=request.requestor, selection=request.selection,
                                       target=request.target, property=prop)
        request.requestor.send_event(notify, event_mask=0)
        d.flush()

    send("XdndEnter", [source.id, 5 << 24, uri_list])
    send("XdndPosition", [source.id, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    status = wait("XdndStatus", timeout)
    if status is None or not (status.data[1][1] & 1):
        send("XdndLeave", [source.id])
        return False
    send("XdndDrop", [source.id, 0, X.CurrentTime])
    finished = wait("XdndFinished", timeout)
    source.destroy()
    d.close()
    return finished is not None and bool(finished.data[1][1] & 1)
