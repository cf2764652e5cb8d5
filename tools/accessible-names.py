#!/usr/bin/python3
"""Lists the controls a program shows over AT-SPI with their accessible names, and the label
each one is "labelled by" (a QLabel buddy). Run it through tools/accessible-names.sh, which gives
it a virtual display, a session bus and the accessibility bus:

    bash tools/accessible-names.sh build/release/gallery/brisklet_gallery --only settings --out /tmp/x

It samples the program's windows every 0.3 s while the program runs (at most 60 s), so windows
that come and go (a gallery scene, a dialog) are seen too. A control without a name is marked
"<-- NO NAME"; the exit status is 1 when there is one."""
import subprocess
import sys
import time

import pyatspi

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_LIST, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PAGE_TAB,
}
LABELLED = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT,
            pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON}


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def walk(node, window, seen, depth=0):
    try:
        role = node.getRole()
        if role in CONTROLS and node.getState().contains(pyatspi.STATE_SHOWING):
            labels = tuple(labels_of(node)) if role in LABELLED else ()
            seen.add((window, node.getRoleName(), node.name, labels))
        count = node.childCount
    except Exception:  # the widget went away while we looked
        return
    if depth > 40:
        return
    for i in range(min(count, 500)):
        try:
            walk(node.getChildAtIndex(i), window, seen, depth + 1)
        except Exception:
            pass


def main():
    program = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    seen = set()
    deadline = time.time() + 60
    while program.poll() is None and time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                application = desktop.getChildAtIndex(i)
                if application is None or application.get_process_id() != program.pid:
                    continue
                for w in range(application.childCount):
                    window = application.getChildAtIndex(w)
                    walk(window, window.name, seen)
            except Exception:
                pass
        time.sleep(0.3)
    if program.poll() is None:
        program.kill()
    unnamed = 0
    for window, role, name, labels in sorted(seen):
        mark = ''
        if not name.strip() and not any(label.strip() for label in labels):
            mark = '   <-- NO NAME'
            unnamed += 1
        labelled = f'  [labelled by: {", ".join(labels)}]' if labels else ''
        print(f'{window!r:32} {role:14} {name!r}{labelled}{mark}')
    sys.exit(1 if unnamed else 0)


main()
