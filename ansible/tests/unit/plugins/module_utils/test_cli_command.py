# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""The command lines the modules run, as tables."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import unittest

from ansible_collections.nodewright.site.plugins.module_utils.cli_command import (
    FIXED_LOCALE, apply_arguments, global_options, run_cli)


class GlobalOptionsTest(unittest.TestCase):
    CASES = [
        ({}, []),
        ({'adapter': 'eth1', 'device_port': None, 'local_port': None, 'code_page': None},
         ['--adapter', 'eth1']),
        ({'adapter': '2', 'device_port': 5000, 'local_port': 6000, 'code_page': 936},
         ['--adapter', '2', '--device-port', '5000', '--local-port', '6000', '--code-page', '936']),
        ({'code_page': 1252, 'reset': True, 'cli': 'nodewright-cli'}, ['--code-page', '1252']),
    ]

    def test_table(self):
        for params, expected in self.CASES:
            with self.subTest(params):
                self.assertEqual(global_options(params), expected)


class ApplyArgumentsTest(unittest.TestCase):
    CASES = [
        ((False, False), ['apply', '--json', 'p.json']),
        ((True, False), ['apply', '--dry-run', '--json', 'p.json']),
        ((False, True), ['apply', '--reset', '--json', 'p.json']),
        ((True, True), ['apply', '--dry-run', '--json', 'p.json']),  # check mode resets nothing
    ]

    def test_table(self):
        for (check_mode, reset), expected in self.CASES:
            with self.subTest(check_mode=check_mode, reset=reset):
                self.assertEqual(apply_arguments('p.json', check_mode, reset), expected)


class RecordingModule:
    """Stands in for AnsibleModule: keeps what run_command was given."""

    def __init__(self, params):
        self.params = params
        self.calls = []

    def run_command(self, args, check_rc, environ_update):
        self.calls.append((args, check_rc, environ_update))
        return 0, '{}', ''


class RunCliTest(unittest.TestCase):
    def test_global_options_go_before_the_subcommand_with_a_fixed_locale(self):
        module = RecordingModule({'adapter': 'seg0', 'code_page': 936})
        run_cli(module, '/opt/nodewright-cli', ['--json', 'search'])
        args, check_rc, environ = module.calls[0]
        self.assertEqual(args, ['/opt/nodewright-cli', '--adapter', 'seg0', '--code-page', '936',
                                '--json', 'search'])
        self.assertFalse(check_rc)  # the exit code is decided on, not raised
        self.assertEqual(environ['LC_ALL'], 'C.UTF-8')
        self.assertIs(environ, FIXED_LOCALE)


if __name__ == '__main__':
    unittest.main()
