# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""The info module's decisions on recorded search and backup runs, as tables."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import unittest

from ansible_collections.nodewright.site.plugins.module_utils.info_decision import (
    decide_backup, decide_search)

with open(os.path.join(os.path.dirname(__file__), 'fixtures', 'recorded_runs.json'),
          encoding='utf-8') as recorded:
    RUNS = json.load(recorded)

# A backup in which the search found module 2 but its read went unanswered: exit 1, the others
# written to the file.
ONE_UNREAD = dict(
    rc=1,
    stdout=RUNS['backup_ok']['stdout'].replace(
        '{"mac":"02:00:00:00:00:03","outcome":"read"}',
        '{"mac":"02:00:00:00:00:02","outcome":"no_answer"},{"mac":"02:00:00:00:00:03","outcome":"read"}'),
    stderr='',
    file=RUNS['backup_ok']['file'])


class DecideSearchTest(unittest.TestCase):
    # (recorded run) -> (failed, macs, warnings as (mac, flags), message)
    CASES = [
        ('search_ok', (False, ['02:00:00:00:00:01', '02:00:00:00:00:02', '02:00:00:00:00:03',
                               '02:00:00:00:00:04'], [], '4 modules found, 0 with warnings')),
        ('search_shared_ip', (False, ['02:00:00:00:00:01', '02:00:00:00:00:03', '02:00:00:00:00:04'],
                              [('02:00:00:00:00:01', ['shared_ip']),
                               ('02:00:00:00:00:03', ['shared_ip'])],
                              '3 modules found, 2 with warnings')),
        ('search_nobody', (True, [], [], 'search: nodewright-cli ended with exit code 1: '
                           + RUNS['search_nobody']['stderr'].strip())),
        ('search_nobody_match', (True, [], [], 'search: nodewright-cli ended with exit code 1')),
    ]

    def test_table(self):
        for name, expected in self.CASES:
            with self.subTest(name):
                run = RUNS[name]
                got = decide_search(run['rc'], run['stdout'], run['stderr'])
                self.assertEqual((got['failed'], [m['mac'] for m in got['modules']],
                                  [(w['mac'], w['flags']) for w in got['warnings']], got['msg']),
                                 expected)

    def test_rows_carry_name_and_ip(self):
        run = RUNS['search_ok']
        got = decide_search(run['rc'], run['stdout'], run['stderr'])
        self.assertEqual(got['modules'][0], {'name': 'Pump 1', 'ip': '192.168.1.21',
                                             'mac': '02:00:00:00:00:01'})

    def test_exit_0_without_a_document_fails(self):
        self.assertTrue(decide_search(0, '{"modules":[', '')['failed'])


class DecideBackupTest(unittest.TestCase):
    # (run) -> (failed, macs in the backup, unread, message)
    CASES = [
        ('every module read', RUNS['backup_ok'],
         (False, ['02:00:00:00:00:01', '02:00:00:00:00:03', '02:00:00:00:00:04'], [], '')),
        ('one module found but not read: the others still returned', ONE_UNREAD,
         (True, ['02:00:00:00:00:01', '02:00:00:00:00:03', '02:00:00:00:00:04'],
          [{'mac': '02:00:00:00:00:02', 'outcome': 'no_answer'}],
          'backup: 1 modules not read: 02:00:00:00:00:02 (no_answer)')),
        ('nobody answered: no document, no file', RUNS['backup_nobody'],
         (True, [], [], 'backup: nodewright-cli ended with exit code 1: '
          + RUNS['backup_nobody']['stderr'].strip())),
        ('a file that is not JSON', dict(RUNS['backup_ok'], file='[{"mac":'),
         (True, [], [], 'backup: the file written is not JSON')),
    ]

    def test_table(self):
        for case, run, expected in self.CASES:
            with self.subTest(case):
                got = decide_backup(run['rc'], run['stdout'], run['stderr'], run.get('file'))
                self.assertEqual((got['failed'], [m['mac'] for m in got['backup']], got['unread'],
                                  got['msg']), expected)

    def test_every_field_of_a_module_is_returned(self):
        run = RUNS['backup_ok']
        got = decide_backup(run['rc'], run['stdout'], run['stderr'], run['file'])
        self.assertEqual(sorted(got['backup'][0]), ['gateway', 'ip', 'mac', 'mask', 'mode', 'name',
                                                    'port', 'target_ip', 'target_port'])


if __name__ == '__main__':
    unittest.main()
