#!/usr/bin/python3
"""Prepares ansible-test's sanity environments from Debian's packages, without a network.

ansible-test sanity runs most tests in virtual environments it fills with pip from the package
index. This machine reaches Debian's archive only, so each environment it would make is made here
instead: a virtual environment on this Python with the system's site packages (Debian's
python3-yaml, python3-jinja2, python3-voluptuous, pylint, python3-pycodestyle, yamllint), at the
very path ansible-test computes for it and marked as complete, so ansible-test uses it as it is.

    /usr/bin/python3 scripts/lib/ansible_test_offline.py TEST...   (HOME chooses where they go)
"""

import json
import os
import pathlib
import subprocess
import sys
import venv

from ansible_test._internal.commands.sanity import hash_pip_commands
from ansible_test._internal.host_configs import NativePythonConfig
from ansible_test._internal.python_requirements import collect_requirements

PYTHON_VERSION = '%d.%d' % sys.version_info[:2]


def environment_path(name, minimize):
    """Where ansible-test looks for the environment of sanity test NAME."""
    python = NativePythonConfig(version=PYTHON_VERSION, path=sys.executable)
    commands = collect_requirements(python=python, controller=True, virtualenv=False, command=None,
                                    ansible=False, cryptography=False, coverage=False,
                                    minimize=minimize, sanity=name)
    label = 'sanity.%s' % name if commands else 'sanity'
    return os.path.join(os.path.expanduser('~/.ansible/test/venv'), label, PYTHON_VERSION,
                        hash_pip_commands(commands))


def prepare(path):
    if os.path.exists(os.path.join(path, 'marker.txt')):
        return
    venv.EnvBuilder(system_site_packages=True, with_pip=False, clear=True).create(path)
    with open(os.path.join(path, 'meta.install.json'), 'w', encoding='utf-8') as meta:
        json.dump([], meta)
    with open(os.path.join(path, 'meta.yaml.json'), 'w', encoding='utf-8') as meta:
        json.dump(True, meta)  # Debian's PyYAML is built with libyaml
    pathlib.Path(path, 'marker.txt').touch()


def main(names):
    for name in names:
        # The import test makes two minimized environments of its own beside the plain one.
        variants = [(name, False)]
        if name == 'import':
            variants += [('import.module', True), ('import.plugin', True)]
        for variant, minimize in variants:
            prepare(environment_path(variant, minimize))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
