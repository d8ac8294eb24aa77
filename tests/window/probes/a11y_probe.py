#!/usr/bin/python3
# Reads the program's window through AT-SPI, as a screen reader does, and presses its controls.
# Runs with Debian's Python (pyatspi); the session bus is the test's own.
# Usage: a11y_probe.py tree      prints one line per object of the application "Tavrel":
#                                depth, role, name, actions, text and the names labelling it,
#                                separated by tabs; exits 1 while the window is not there
#        a11y_probe.py press NAME  performs the "Press" action of the object named NAME
import sys

import pyatspi


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tavrel":
            return app
    return None


def describe(obj, depth, out):
    actions = []
    try:
        action = obj.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    text = ""
    try:
        text = obj.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    labels = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    out.append("\t".join([str(depth), obj.getRoleName(), obj.name, ",".join(actions), text,
                          ",".join(labels)]))
    for child in obj:
        describe(child, depth + 1, out)


def find(obj, name):
    if obj.name == name and obj.getRoleName() != "application":
        return obj
    for child in obj:
        found = find(child, name)
        if found is not None:
            return found
    return None


def main():
    app = application()
    if app is None or app.childCount == 0:
        return 1
    if sys.argv[1] == "tree":
        lines = []
        describe(app, 0, lines)
        print("\n".join(lines))
        return 0
    if sys.argv[1] == "press":
        target = find(app, sys.argv[2])
        if target is None:
            print("nothing named " + sys.argv[2], file=sys.stderr)
            return 1
        action = target.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == "Press":
                return 0 if action.doAction(i) else 1
        print(sys.argv[2] + " has no Press action", file=sys.stderr)
        return 1
    return 2


if __name__ == "__main__":
    sys.exit(main())
