"""Drives the program by accessible names over AT-SPI, as a screen reader or a user would, for the
whole-program checks. Every wait is bounded.

A node is found by its role ("push button", "check box", "text", "menu item", ...) and its name (the
caption, or the caption of its label; a mnemonic "(&S)" arrives as "(S)"). Only nodes on the screen
(state "showing") are found, except menu items, which can be pressed while their menu is closed.

As a program (one step of a check):
    atspi_driver.py PID [--timeout S] [--in NAME] COMMAND ARGUMENTS...
    wait ROLE NAME          the node is on the screen
    gone ROLE NAME          no such node is on the screen
    press ROLE NAME         its first action (press, toggle, activate)
    type ROLE NAME TEXT     replaces its text
    text ROLE NAME          prints its text
    has ROLE NAME STATE     the node has the state ("checked", "enabled", "showing", ...)
    extents ROLE NAME       prints x y width height on the screen
    message                 prints the text of a message box on the screen
    shows TEXT              a node on the screen holds TEXT in its name or its text (a web page's text)
    page CAPTION            chooses the page-list row of that caption
--timeout bounds each wait (10 s unless given); --in looks only inside the first node on the screen
named NAME that holds others (a group, a window), for names that occur more than once, such as "...".
It exits with 1 and says why when what is waited for does not come within the time, or when the
program stops answering.
"""
import sys
import time

import pyatspi

# Roles a user operates. A combo box's own list and text box are parts of it, named by it.
OPERABLE_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "password text",
    "spin button", "slider", "list", "tree", "table", "tree table", "menu item", "check menu item",
    "radio menu item", "page tab", "entry",
}
ITEM_ROLES = {"list item", "table cell", "tree item"}
CONTAINERS_OF_ITEMS = {"list", "tree", "table", "tree table"}

# An application that stops answering makes a call fail after this long instead of hanging the check.
ANSWER_MS = 10000  # generous: a sanitizer build on a busy machine answers slowly
STARTUP_MS = -1  # no grace period: the program is up before a check asks it anything
pyatspi.setTimeout(ANSWER_MS, STARTUP_MS)
# Qt answers an action only when its handler returns, and a handler that runs a modal dialog returns
# when the dialog closes: an action is sent, and its answer waited for this long at most.
ACTION_MS = 1000


class Failure(Exception):
    pass


def role(node):
    return node.getRoleName()


def states(node):
    return node.getState()


def showing(node):
    return states(node).contains(pyatspi.STATE_SHOWING)


def children(node):
    try:
        return [child for child in node if child is not None]
    except Exception:  # the node went away meanwhile
        return []


def application(pid, timeout):
    """The program's application node, once it is on the accessibility bus."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for app in children(pyatspi.Registry.getDesktop(0)):
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        time.sleep(0.1)
    raise Failure("the program (process %d) did not appear on the accessibility bus within %g s"
                  % (pid, timeout))


def walk(node, wanted_item=False, only_showing=True):
    """Every node below `node` (itself included). Hidden subtrees are skipped when only_showing; the
    rows of lists and tables only when asked for, as long lists make up most of the tree."""
    pending = [node]
    while pending:
        current = pending.pop()
        try:
            kind = role(current)
            if only_showing and current is not node and kind not in ("menu item", "popup menu") \
                    and not showing(current):
                continue
        except Exception:
            continue
        yield current
        if kind == "combo box" or (kind in CONTAINERS_OF_ITEMS and not wanted_item):
            continue
        pending.extend(reversed(children(current)))


def _matches(node, kind, name):
    try:
        if role(node) != kind:
            return False
        found = node.name
    except Exception:
        return False
    # A page-list row is named by its caption and its description on the next line.
    return found == name or (kind == "list item" and found.split("\n")[0] == name)


def find(app, kind, name, timeout):
    """The first node of role `kind` named `name`, once it is there."""
    end = time.monotonic() + timeout
    while True:
        for node in walk(app, wanted_item=kind in ITEM_ROLES, only_showing=not kind.endswith("menu item")):
            if _matches(node, kind, name):
                return node
        if time.monotonic() >= end:
            raise Failure("no %s named \"%s\" on the screen within %g s" % (kind, name, timeout))
        time.sleep(0.1)


def _holds(node, text):
    try:
        if text in (node.name or ""):
            return True
        return text in node.queryText().getText(0, -1)
    except Exception:  # no text interface
        return False


def wait_shown(app, text, timeout):
    end = time.monotonic() + timeout
    while not any(_holds(node, text) for node in walk(app, only_showing=False)):
        if time.monotonic() >= end:
            raise Failure("no text \"%s\" on the screen within %g s" % (text, timeout))
        time.sleep(0.2)


def wait_gone(app, kind, name, timeout):
    end = time.monotonic() + timeout
    while any(_matches(node, kind, name) for node in walk(app)):
        if time.monotonic() >= end:
            raise Failure("the %s \"%s\" is still on the screen after %g s" % (kind, name, timeout))
        time.sleep(0.1)


def press(node, timeout=10):
    """A control that is shown but disabled offers no action yet (a button during a start, say):
    pressing it waits, as a user would, until it can be pressed."""
    end = time.monotonic() + timeout
    action = node.queryAction()
    while action.nActions < 1:
        if time.monotonic() >= end:
            raise Failure("the %s \"%s\" has no action" % (role(node), node.name))
        time.sleep(0.1)
        action = node.queryAction()
    pyatspi.setTimeout(ACTION_MS, STARTUP_MS)
    try:
        action.doAction(0)
    except Exception as error:
        if "Did not receive a reply" not in str(error):
            raise
    finally:
        pyatspi.setTimeout(ANSWER_MS, STARTUP_MS)


def type_text(node, text):
    if not node.queryEditableText().setTextContents(text):
        raise Failure("the %s \"%s\" did not take the text" % (role(node), node.name))


def text_of(node):
    return node.queryText().getText(0, -1)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def choose_page(app, caption, timeout):
    """Chooses a page as a user of a screen reader does: selects its row of the page list."""
    row = find(app, "list item", caption, timeout)
    if not states(row).contains(pyatspi.STATE_SELECTED):
        press(row)
    end = time.monotonic() + timeout
    while not states(row).contains(pyatspi.STATE_SELECTED):
        if time.monotonic() >= end:
            raise Failure("the page row \"%s\" did not become selected" % caption)
        time.sleep(0.1)


def describe(node):
    """Where a node sits: the names and roles of its ancestors, for reports."""
    path = []
    current = node
    while current is not None:
        try:
            if role(current) == "application":
                break
            path.append("%s \"%s\"" % (role(current), current.name))
            current = current.parent
        except Exception:
            break
    return " < ".join(path)


def operable_controls(root):
    """Every control on the screen below `root` that a user operates."""
    for node in walk(root):
        try:
            if role(node) in OPERABLE_ROLES:
                yield node
        except Exception:
            continue


def find_container(app, name, timeout):
    """The first node on the screen named `name` that holds others (a group, a window)."""
    end = time.monotonic() + timeout
    while True:
        for node in walk(app):
            try:
                if node.name == name and node.childCount > 0:
                    return node
            except Exception:
                continue
        if time.monotonic() >= end:
            raise Failure("nothing named \"%s\" on the screen within %g s" % (name, timeout))
        time.sleep(0.1)


def wait_for_state(node, state, timeout):
    wanted = getattr(pyatspi, "STATE_" + state.upper().replace(" ", "_"))
    end = time.monotonic() + timeout
    while not states(node).contains(wanted):
        if time.monotonic() >= end:
            raise Failure("the %s \"%s\" lacks \"%s\" after %g s" % (role(node), node.name, state, timeout))
        time.sleep(0.1)


def message_text(app, timeout):
    """The text of the first message box on the screen: its labels, one a line."""
    box = None
    end = time.monotonic() + timeout
    while box is None:
        box = next((node for node in walk(app) if role(node) == "alert"), None)
        if box is None:
            if time.monotonic() >= end:
                raise Failure("no message box on the screen within %g s" % timeout)
            time.sleep(0.1)
    return "\n".join(node.name for node in walk(box) if role(node) == "label" and node.name)


def main(argv):
    pid, argv = int(argv[0]), argv[1:]
    timeout = 10.0
    inside = None
    while argv[:1] in (["--timeout"], ["--in"]):
        if argv[0] == "--timeout":
            timeout = float(argv[1])
        else:
            inside = argv[1]
        argv = argv[2:]
    command, arguments = argv[0], argv[1:]
    app = application(pid, timeout)
    if inside is not None:
        app = find_container(app, inside, timeout)
    if command == "wait":
        find(app, arguments[0], arguments[1], timeout)
    elif command == "gone":
        wait_gone(app, arguments[0], arguments[1], timeout)
    elif command == "press":
        press(find(app, arguments[0], arguments[1], timeout), timeout)
    elif command == "type":
        type_text(find(app, arguments[0], arguments[1], timeout), arguments[2])
    elif command == "text":
        print(text_of(find(app, arguments[0], arguments[1], timeout)))
    elif command == "has":
        wait_for_state(find(app, arguments[0], arguments[1], timeout), arguments[2], timeout)
    elif command == "extents":
        print("%d %d %d %d" % extents(find(app, arguments[0], arguments[1], timeout)))
    elif command == "message":
        print(message_text(app, timeout))
    elif command == "shows":
        wait_shown(app, arguments[0], timeout)
    elif command == "page":
        choose_page(app, arguments[0], timeout)
    else:
        raise Failure("unknown command " + command)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    except Exception as error:  # a call the program did not answer in time
        print("FAIL: the program did not answer:", error)
        sys.exit(1)
