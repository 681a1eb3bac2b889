# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""How the modules call nodewright-cli: the options every call shares, and the fixed locale."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

# The options that choose where nodewright-cli talks: the same for every module of the collection.
CONNECTION_ARGS = dict(
    cli=dict(type='str', default='nodewright-cli'),
    adapter=dict(type='str'),
    device_port=dict(type='int'),
    local_port=dict(type='int'),
    code_page=dict(type='int'),
)

# Messages and module names come out the same on every gateway, whatever its own locale: the
# command line then speaks English and reads names in its default code page unless code_page says
# otherwise. Nothing here reads a sentence; the locale only keeps the documents stable.
FIXED_LOCALE = dict(LC_ALL='C.UTF-8', LANG='C.UTF-8', LC_MESSAGES='C.UTF-8', LANGUAGE='')

# (parameter, option) in the order the options go before the subcommand.
_GLOBAL_OPTIONS = (
    ('adapter', '--adapter'),
    ('device_port', '--device-port'),
    ('local_port', '--local-port'),
    ('code_page', '--code-page'),
)


def global_options(params):
    """The options before the subcommand, for the parameters that were given."""
    args = []
    for key, option in _GLOBAL_OPTIONS:
        value = params.get(key)
        if value is not None:
            args.extend([option, str(value)])
    return args


def apply_arguments(plan_path, check_mode, reset):
    """The apply subcommand: a dry run in check mode, a reset only when writing."""
    args = ['apply']
    if check_mode:
        args.append('--dry-run')
    elif reset:
        args.append('--reset')
    return args + ['--json', plan_path]


def cli_path(module):
    """The program to run: a path as given, otherwise looked up on the gateway's PATH."""
    cli = module.params['cli']
    if '/' in cli:
        return cli
    return module.get_bin_path(cli, required=True)


def run_cli(module, program, subcommand):
    """Runs PROGRAM with the global options and SUBCOMMAND (a list); returns (rc, stdout, stderr)."""
    args = [program] + global_options(module.params) + list(subcommand)
    return module.run_command(args, check_rc=False, environ_update=FIXED_LOCALE)
