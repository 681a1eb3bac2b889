# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""What a run of `nodewright-cli apply --json` means for a task: changed, failed, diff, message.

Only the exit code and the stable codes of the document are read (each module's `outcome`, `mac`,
`changes`, `written`); never a sentence, so the answer is the same in every language.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

EXIT_OK = 0
EXIT_NOT_ALL_SET = 1
EXIT_BAD_PLAN = 2

# Outcomes after which the module holds the plan's values (or, in a dry run, would be written).
CHANGED_OUTCOMES = frozenset(['set', 'reset_unconfirmed', 'would_change'])
# Outcomes that count as done: the module holds or would hold the plan.
DONE_OUTCOMES = CHANGED_OUTCOMES | frozenset(['unchanged'])


def parse_document(stdout):
    """The JSON document the command line printed, or None when there is none."""
    try:
        document = json.loads(stdout)
    except ValueError:
        return None
    if not isinstance(document, dict) or not isinstance(document.get('modules'), list):
        return None
    return document


def module_diff(module):
    """One module's diff, field by field from -> to, as Ansible shows it."""
    changes = module.get('changes') or {}
    return dict(
        before_header=module.get('mac', ''),
        after_header=module.get('mac', ''),
        before=''.join('%s: %s\n' % (field, change.get('from')) for field, change in changes.items()),
        after=''.join('%s: %s\n' % (field, change.get('to')) for field, change in changes.items()),
    )


def _named(modules):
    return ', '.join('%s (%s)' % (m.get('mac'), m.get('outcome')) for m in modules)


def _count(modules, outcome):
    return sum(1 for m in modules if m.get('outcome') == outcome)


def _success_message(modules, check_mode):
    if check_mode:
        return '%d modules would change, %d unchanged' % (
            _count(modules, 'would_change'), _count(modules, 'unchanged'))
    return '%d modules set, %d unchanged' % (
        _count(modules, 'set') + _count(modules, 'reset_unconfirmed'), _count(modules, 'unchanged'))


def _problem_text(stderr, plan_alias):
    """The command line's own message, with a temporary plan file called by what it came from."""
    text = (stderr or '').strip()
    if plan_alias:
        text = text.replace(plan_alias[0], plan_alias[1])
    return text


def decide_apply(rc, stdout, stderr, check_mode, plan_alias=None):
    """The task's result from one run of apply.

    rc, stdout, stderr: how the command line ended; check_mode: whether it was a dry run;
    plan_alias: (temporary path, name) to show in messages instead of a temporary plan file.
    Returns a dict: changed, failed, msg, diff (list of per-module diffs), modules, summary,
    not_set (the modules that did not end as planned).
    """
    document = parse_document(stdout) if rc in (EXIT_OK, EXIT_NOT_ALL_SET) else None
    result = dict(changed=False, failed=False, msg='', diff=[], modules=[], summary={}, not_set=[])
    if document is None:
        result['failed'] = True
        problem = _problem_text(stderr, plan_alias)
        if rc == EXIT_BAD_PLAN:
            result['msg'] = 'the plan or the options were refused: %s' % (problem or 'no message')
        else:
            result['msg'] = 'nodewright-cli ended with exit code %s and no JSON document%s' % (
                rc, ': ' + problem if problem else '')
        return result

    modules = document['modules']
    result['modules'] = modules
    result['summary'] = document.get('summary') or {}
    result['changed'] = any(m.get('outcome') in CHANGED_OUTCOMES or m.get('written') for m in modules)
    result['diff'] = [module_diff(m) for m in modules
                      if m.get('outcome') in CHANGED_OUTCOMES and m.get('changes')]
    not_set = [m for m in modules if m.get('outcome') not in DONE_OUTCOMES]
    result['not_set'] = [dict(mac=m.get('mac'), outcome=m.get('outcome')) for m in not_set]
    if rc == EXIT_OK:
        result['msg'] = _success_message(modules, check_mode)
        return result

    result['failed'] = True
    verb = 'not read' if check_mode else 'not set'
    if not_set:
        result['msg'] = '%d of %d modules %s: %s' % (len(not_set), len(modules), verb, _named(not_set))
    else:
        problem = _problem_text(stderr, plan_alias)
        result['msg'] = 'nodewright-cli ended with exit code 1%s' % (': ' + problem if problem else '')
    return result
