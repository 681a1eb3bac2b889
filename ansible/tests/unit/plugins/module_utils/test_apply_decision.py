# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""The plan module's decision, as a table: (exit code, recorded JSON, check mode) -> task result.

The documents in fixtures/recorded_runs.json were printed by nodewright-cli against
nodewright-sim (four modules; module 2 silent and module 3 altering its write echo where named).
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import unittest

from ansible_collections.nodewright.site.plugins.module_utils.apply_decision import decide_apply

with open(os.path.join(os.path.dirname(__file__), 'fixtures', 'recorded_runs.json'),
          encoding='utf-8') as recorded:
    RUNS = json.load(recorded)

MAC1, MAC2, MAC3 = '02:00:00:00:00:01', '02:00:00:00:00:02', '02:00:00:00:00:03'
MODULE1_DIFF = (MAC1, 'name: "SIM MODULE 1"\nip: 192.168.1.101\ntarget_port: 9000\n',
                'name: "Pump 1"\nip: 192.168.1.21\ntarget_port: 9001\n')
MODULE2_DIFF = (MAC2, 'name: "SIM MODULE 2"\n', 'name: "Pump 2"\n')
MODULE3_DIFF = (MAC3, 'mode: TCP_Server\n', 'mode: UDP_Server\n')

# A run that ends 1 with a document in which every module ended well: no module to name.
EXIT1_ALL_DONE = json.dumps({'modules': [{'mac': MAC1, 'outcome': 'unchanged', 'written': False,
                                          'changes': {}}]})
# A module set and verified whose reset got no answer: done, and changed.
RESET_UNCONFIRMED = json.dumps({'modules': [{
    'mac': MAC2, 'outcome': 'reset_unconfirmed', 'written': True,
    'changes': {'name': {'from': '"SIM MODULE 2"', 'to': '"Pump 2"'}}}]})
# Only a module whose write went out and whose echo came back altered: it may hold the plan now.
WRITE_FAILED_ONLY = json.dumps({'modules': [{
    'mac': MAC3, 'outcome': 'write_failed', 'written': True,
    'changes': {'mode': {'from': 'TCP_Server', 'to': 'UDP_Server'}}, 'detail': 'mode'}]})

# (case, run: a recorded name or (rc, stdout, stderr), check mode, plan alias) ->
# (changed, failed, [(mac, before, after)], message)
CASES = [
    ('dry run, all read', 'dry_run_all_read', True, None,
     (True, False, [MODULE1_DIFF, MODULE2_DIFF, MODULE3_DIFF], '3 modules would change, 1 unchanged')),
    ('dry run, one silent', 'dry_run_one_silent', True, None,
     (True, True, [MODULE1_DIFF, MODULE3_DIFF], '1 of 4 modules not read: 02:00:00:00:00:02 (no_answer)')),
    ('apply with reset, all set', 'apply_reset_all_set', False, None,
     (True, False, [MODULE1_DIFF, MODULE2_DIFF, MODULE3_DIFF], '3 modules set, 1 unchanged')),
    ('second run, nothing to do', 'rerun_all_unchanged', False, None,
     (False, False, [], '0 modules set, 4 unchanged')),
    ('silent module and an altered echo: the written one counts as changed but is not diffed',
     'apply_silent_and_bad_echo', False, None,
     (True, True, [MODULE1_DIFF],
      '2 of 4 modules not set: 02:00:00:00:00:02 (no_answer), 02:00:00:00:00:03 (write_failed)')),
    ('second run with a silent module: nothing changed, still failed', 'rerun_one_silent', False, None,
     (False, True, [], '1 of 4 modules not set: 02:00:00:00:00:02 (no_answer)')),
    ('a refused plan, named by where it came from', 'bad_plan', False, ('bad.json', 'modules'),
     (False, True, [], 'the plan or the options were refused: '
      'modules:1: mode "UDP": TCP_Server, TCP_Client, UDP_Server, UDP_Client or 0-3')),
    ('a busy local port: exit 1 without a document', 'port_busy', False, None,
     (False, True, [], 'nodewright-cli ended with exit code 1 and no JSON document: '
      'nodewright-cli: bind error : 98 (local port 60000)')),
    ('exit 1 though every module ended well', (1, EXIT1_ALL_DONE, ''), False, None,
     (False, True, [], 'nodewright-cli ended with exit code 1')),
    ('exit 0 with a cut-short document', (0, RUNS['rerun_all_unchanged']['stdout'][:50], ''), False,
     None, (False, True, [], 'nodewright-cli ended with exit code 0 and no JSON document')),
    ('the program was not found', (127, '', 'sh: nodewright-cli: not found\n'), False, None,
     (False, True, [], 'nodewright-cli ended with exit code 127 and no JSON document: '
      'sh: nodewright-cli: not found')),
    ('a document after exit 2 is not believed', (2, EXIT1_ALL_DONE, ''), False, None,
     (False, True, [], 'the plan or the options were refused: no message')),
    ('a write sent counts as a change even when it failed', (1, WRITE_FAILED_ONLY, ''), False, None,
     (True, True, [], '1 of 1 modules not set: 02:00:00:00:00:03 (write_failed)')),
    ('a reset without an answer counts as set', (0, RESET_UNCONFIRMED, ''), False, None,
     (True, False, [MODULE2_DIFF], '1 modules set, 0 unchanged')),
]


def run_of(run):
    if isinstance(run, tuple):
        return run
    recorded = RUNS[run]
    return recorded['rc'], recorded['stdout'], recorded['stderr']


class DecideApplyTest(unittest.TestCase):
    def test_table(self):
        for case, run, check_mode, alias, expected in CASES:
            with self.subTest(case):
                rc, stdout, stderr = run_of(run)
                got = decide_apply(rc, stdout, stderr, check_mode, plan_alias=alias)
                diff = [(d['before_header'], d['before'], d['after']) for d in got['diff']]
                self.assertEqual((got['changed'], got['failed'], diff, got['msg']), expected)

    def test_not_set_lists_each_failed_module_with_its_outcome(self):
        recorded = RUNS['apply_silent_and_bad_echo']
        got = decide_apply(recorded['rc'], recorded['stdout'], recorded['stderr'], False)
        self.assertEqual(got['not_set'], [{'mac': MAC2, 'outcome': 'no_answer'},
                                          {'mac': MAC3, 'outcome': 'write_failed'}])
        self.assertEqual([m['outcome'] for m in got['modules']],
                         ['set', 'no_answer', 'write_failed', 'unchanged'])

    def test_the_top_level_outcome_is_not_read(self):
        # Another name for the run's overall outcome must not change the decision.
        recorded = RUNS['dry_run_one_silent']
        renamed = recorded['stdout'].replace('"outcome":"failed"}', '"outcome":"partial"}')
        self.assertNotEqual(renamed, recorded['stdout'])
        before = decide_apply(recorded['rc'], recorded['stdout'], '', True)
        after = decide_apply(recorded['rc'], renamed, '', True)
        self.assertEqual(before, after)


if __name__ == '__main__':
    unittest.main()
