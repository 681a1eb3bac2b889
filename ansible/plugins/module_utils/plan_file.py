# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""The task's list of modules as a plan file that nodewright-cli reads, kept only while it runs."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import contextlib
import json
import os
import tempfile

# The keys a plan entry may carry, in the order the command line documents them.
PLAN_KEYS = ('mac', 'name', 'mode', 'ip', 'mask', 'gateway', 'port', 'target_ip', 'target_port',
             'block', 'code_page')


def plan_entry(module):
    """One plan entry: the keys given, in the documented order; a key left out keeps the value."""
    return dict((key, module[key]) for key in PLAN_KEYS if module.get(key) is not None)


def plan_text(modules):
    """A JSON plan with entry N on line N, so the command line's line numbers count entries."""
    lines = [json.dumps(plan_entry(m), ensure_ascii=False) for m in modules]
    return '[' + ',\n'.join(lines) + ']\n'


@contextlib.contextmanager
def temporary_plan(modules, directory=None):
    """Yields the path of a plan file holding MODULES: readable by its owner only (mode 0600),
    removed when the block ends, however it ends."""
    fd, path = tempfile.mkstemp(prefix='nodewright-plan-', suffix='.json', dir=directory)
    try:
        with os.fdopen(fd, 'w', encoding='utf-8') as out:
            out.write(plan_text(modules))
        yield path
    finally:
        os.unlink(path)
