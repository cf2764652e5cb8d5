#!/usr/bin/python3
"""Starts Brisklet on a German desktop (LANG=de_DE.UTF-8) and reads what it shows over AT-SPI,
as a screen reader would: the onboarding, the floating card, the popover, the statistics and
every settings tab. Fails when a text of the catalogue is still shown in English, or when a view
never showed up. Run it through tools/accessible-names.sh, which gives it a virtual display, a
session bus and the accessibility bus:

    bash tools/accessible-names.sh --reader tests/atspi_german.py \\
        build/src/brisklet translations/brisklet_de.ts"""
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    print('SKIP: python3-pyatspi is not installed')
    sys.exit(77)

# Generous for a loaded machine or the sanitizer build; a view that shows comes in a second.
STEP_TIMEOUT = 30


def english_texts(catalogue):
    """(context, pattern) for each text whose German differs from its English source."""
    found = []
    for context in ET.parse(catalogue).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            source = message.findtext('source') or ''
            translation = message.find('translation')
            forms = [f.text or '' for f in translation.iter('numerusform')] or [translation.text or '']
            if source in forms:
                continue
            plain = source.replace('&&', '\0').replace('&', '').replace('\0', '&')
            parts = re.split(r'%(?:L?\d+|n)', plain)
            words = ''.join(parts)
            if len(re.sub(r'[^A-Za-z]', '', words)) < 3:
                continue  # a placeholder with punctuation matches anything
            body = '.+?'.join(re.escape(part) for part in parts)
            # Short texts only as the whole text of a control, longer ones anywhere in it.
            pattern = body if len(words) >= 12 else '^' + body + '$'
            found.append((name, source, re.compile(pattern, re.S)))
    return found


def german_texts(catalogue):
    """context -> the German texts only that context has, to tell that its view is shown."""
    by_context = {}
    for context in ET.parse(catalogue).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            translation = message.find('translation')
            text = translation.text or ''
            if text and '%' not in text and text != message.findtext('source'):
                by_context.setdefault(name, set()).add(text.replace('&', ''))
    return {name: texts - set().union(*(other for key, other in by_context.items() if key != name))
            for name, texts in by_context.items()}


def translated(catalogue, context_name, source):
    for context in ET.parse(catalogue).getroot().iter('context'):
        if context.findtext('name') == context_name:
            for message in context.iter('message'):
                if message.findtext('source') == source:
                    return message.findtext('translation')
    sys.exit(f'FAIL: the catalogue has no {context_name} {source!r}')


def texts_of(node, out, depth=0):
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            return
        for text in (node.name, node.description):
            if text and text.strip():
                out.add(text.strip())
        count = node.childCount
    except Exception:  # the widget went away while we looked
        return
    if depth > 40:
        return
    for i in range(min(count, 500)):
        try:
            texts_of(node.getChildAtIndex(i), out, depth + 1)
        except Exception:
            pass


def window_of(node):
    """The top-level accessible holding `node` (the child of the application)."""
    while True:
        parent = node.parent
        if parent is None or parent.getRole() == pyatspi.ROLE_APPLICATION:
            return node
        node = parent


class FocusWatch:
    """What gets the keyboard focus. A popup (the popover) is no child of the application in
    Qt's accessibility tree: a screen reader finds it by the focus moving into it."""

    def __init__(self):
        self.sources = []
        pyatspi.Registry.registerEventListener(self._seen, 'object:state-changed:focused')

    def _seen(self, event):
        if event.detail1:
            self.sources.append(event.source)

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def shown_texts(pid, watch):
    """What the program's windows show now, the popup that has the focus included."""
    watch.pump()
    texts = set()
    app = application(pid)
    windows = [app.getChildAtIndex(w) for w in range(app.childCount)] if app else []
    for source in watch.sources:
        try:
            windows.append(window_of(source))
        except Exception:  # gone with its window
            pass
    for window in windows:
        try:
            texts_of(window, texts)
        except Exception:
            pass
    return texts


def wait_for(pid, watch, wanted, what):
    """The texts shown once one of `wanted` (German texts of a view) is among them."""
    deadline = time.time() + STEP_TIMEOUT
    while time.time() < deadline:
        texts = shown_texts(pid, watch)
        if texts & wanted:
            return texts
        time.sleep(0.2)
    sys.exit(f'FAIL: {what} did not show (none of its German texts was read); '
             f'shown: {sorted(shown_texts(pid, watch))}')


def pressable(node, name):
    try:
        return (node.name == name and node.getState().contains(pyatspi.STATE_SHOWING)
                and node.queryAction().nActions > 0)
    except Exception:  # no actions, or gone
        return False


def press(pid, name):
    """Presses the shown control named `name` (a settings tab)."""
    app = application(pid)
    found = pyatspi.findDescendant(app, lambda n: pressable(n, name),
                                   breadth_first=True) if app else None
    if found is None:
        sys.exit(f'FAIL: no control named {name!r} to press')
    found.queryAction().doAction(0)


def main():
    program, catalogue = sys.argv[1], sys.argv[2]
    english = english_texts(catalogue)
    german = german_texts(catalogue)
    root = tempfile.mkdtemp(prefix='brisklet-atspi-')
    home = os.path.join(root, 'home')
    runtime = os.path.join(root, 'runtime')
    os.makedirs(os.path.join(home, '.local/share'))
    os.makedirs(runtime, mode=0o700)
    env = {k: v for k, v in os.environ.items()
           if k not in ('LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'WAYLAND_DISPLAY')}
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, '.local/share'),
               XDG_CONFIG_HOME=os.path.join(home, '.config'),
               XDG_CACHE_HOME=os.path.join(home, '.cache'), XDG_RUNTIME_DIR=runtime,
               LANG='de_DE.UTF-8', QT_QPA_PLATFORM='xcb', TZ='UTC')
    state_path = os.path.join(home, '.local/share/Brisklet/state.json')

    # A first run makes the state file; the card needs the overlay, so the second run has it.
    first = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    deadline = time.time() + STEP_TIMEOUT
    while not os.path.exists(state_path) and time.time() < deadline:
        time.sleep(0.1)
    first.send_signal(signal.SIGTERM)
    first.wait(STEP_TIMEOUT)
    with open(state_path, encoding='utf-8') as f:
        state = json.load(f)
    state['settings']['alertIntensity'] = 'overlay'
    with open(state_path, 'w', encoding='utf-8') as f:
        json.dump(state, f)

    app = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    seen = {}
    watch = FocusWatch()
    try:
        # The onboarding opens by itself until it is finished.
        seen['onboarding'] = wait_for(app.pid, watch, german['OnboardingView'], 'the onboarding')
        # An agent starts work: the card.
        port, token = state['settings']['serverPort'], state['settings']['serverToken']
        deadline = time.time() + STEP_TIMEOUT
        while True:
            try:
                connection = http.client.HTTPConnection('127.0.0.1', port, timeout=5)
                connection.request('POST', '/event/start', body=b'',
                                   headers={'X-Brisklet-Token': token})
                if connection.getresponse().status == 200:
                    break
            except OSError:
                pass
            if time.time() > deadline:
                sys.exit('FAIL: the event server did not take the start event')
            time.sleep(0.2)
        seen['card'] = wait_for(app.pid, watch, german['OverlayView'], 'the card')
        # Each of these asks the running copy, as a second start does.
        for option, context, what in (
                ([], 'MenuContentView', 'the popover'),
                (['--statistics'], 'StatisticsView', 'the statistics'),
                (['--settings'], 'GeneralSettingsView', 'the General tab')):
            subprocess.run([program] + option, env=env, timeout=STEP_TIMEOUT,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seen[what] = wait_for(app.pid, watch, german[context], what)
        for tab, context in (('Activities', 'ActivitiesSettingsView'),
                             ('Hooks', 'HooksSettingsView')):
            press(app.pid, translated(catalogue, 'SettingsWindowController', tab))
            seen[tab] = wait_for(app.pid, watch, german[context], f'the {tab} tab')
    finally:
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            app.kill()
        shutil.rmtree(root, ignore_errors=True)

    failures = 0
    reported = set()
    for view, texts in seen.items():
        # Each view's windows stay open beside the next: a text is told once.
        for text in sorted(texts - reported):
            reported.add(text)
            for context, source, pattern in english:
                if pattern.search(text):
                    print(f'{view}: {text!r} is English ({context}: {source!r})')
                    failures += 1
                    break
    print(f'{len(seen)} views read, {sum(len(t) for t in seen.values())} texts, '
          f'{failures} in English')
    sys.exit(1 if failures else 0)


main()
