# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""The temporary plan file: what it holds, who may read it, and that it goes away."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import shutil
import stat
import tempfile
import unittest

from ansible_collections.nodewright.site.plugins.module_utils.plan_file import (
    plan_text, temporary_plan)

# As Ansible passes them: every suboption present, None where the task left it out.
MODULES = [
    dict(mac='02:00:00:00:00:01', name=u'Pump \u00e9', mode=None, ip='10.0.0.11', mask=None,
         gateway=None, port=None, target_ip=None, target_port=9001),
    dict(mac='02:00:00:00:00:02', name=None, mode='0', ip=None, mask=None, gateway=None, port=0,
         target_ip=None, target_port=None),
]


class PlanFileTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_entries_keep_only_given_keys_one_per_line(self):
        lines = plan_text(MODULES).splitlines()
        self.assertEqual(len(lines), 2)  # entry N on line N: the command line's line numbers
        self.assertEqual(json.loads(plan_text(MODULES)), [
            {'mac': '02:00:00:00:00:01', 'name': u'Pump \u00e9', 'ip': '10.0.0.11', 'target_port': 9001},
            {'mac': '02:00:00:00:00:02', 'mode': '0', 'port': 0},  # 0 is a value, not "left out"
        ])

    def test_file_is_private_and_removed_afterwards(self):
        with temporary_plan(MODULES, self.folder) as path:
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            self.assertTrue(path.endswith('.json'))  # the command line reads it as JSON
            with open(path, encoding='utf-8') as plan:
                self.assertEqual(plan.read(), plan_text(MODULES))
        self.assertEqual(os.listdir(self.folder), [])

    def test_file_is_removed_when_the_run_fails(self):
        with self.assertRaises(RuntimeError):
            with temporary_plan(MODULES, self.folder):
                raise RuntimeError('the run failed')
        self.assertEqual(os.listdir(self.folder), [])


if __name__ == '__main__':
    unittest.main()
