#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: plan
short_description: Apply a configuration plan to the network modules on a gateway's segment
version_added: "1.3.0"
description:
  - Runs C(nodewright-cli apply) on the gateway, which reads each module named in the plan, writes
    only the fields that differ, checks the write by its echo and reads the module back.
  - In check mode it runs C(apply --dry-run), which reads every module and writes nothing.
  - The task is changed when any module was set or, in check mode, would change. With C(--diff)
    it shows, per module, each field from the value read to the value of the plan.
  - The task fails when any module was not set (or, in check mode, not read), naming each with its
    outcome, and when the command line refuses the plan or the options, with its message.
  - The command line runs with a fixed locale (C(LC_ALL=C.UTF-8)); only its exit code and the
    stable outcome codes of its JSON document are read.
author:
  - Nodewright developers (@nodewright)
attributes:
  check_mode:
    support: full
    description: Runs C(apply --dry-run); nothing is sent but reads.
  diff_mode:
    support: full
    description: Per module, each field that differs, from the module's value to the plan's.
extends_documentation_fragment:
  - nodewright.site.connection
options:
  modules:
    description:
      - The plan, one entry per module. A key left out keeps the module's value.
      - Written to a temporary plan file on the gateway (mode 0600) that is removed afterwards.
      - Exactly one of C(modules) and C(src) is required.
    type: list
    elements: dict
    suboptions:
      mac:
        description: The module's MAC address, with C(:) or C(-).
        type: str
        required: true
      name:
        description: Module name, at most 21 bytes in the module code page.
        type: str
      mode:
        description: Work mode, C(TCP_Server), C(TCP_Client), C(UDP_Server), C(UDP_Client) or 0-3.
        type: str
      ip:
        description: Module IP address (dotted IPv4).
        type: str
      mask:
        description: Subnet mask (dotted IPv4).
        type: str
      gateway:
        description: Default gateway (dotted IPv4).
        type: str
      port:
        description: Module port, 0-65535.
        type: int
      target_ip:
        description: Target IP address (dotted IPv4).
        type: str
      target_port:
        description: Target port, 0-65535.
        type: int
      block:
        description:
          - A backup's whole parameter block, 84 hex digits. The module is given these 42 bytes
            byte for byte; a key given here whose value differs from the block's is an edit and
            wins for its field.
        type: str
      code_page:
        description: The Windows code page I(name) is text in (a backup's); default the module code page.
        type: int
  src:
    description:
      - A plan file already on the gateway, CSV with a header row or JSON, as C(nodewright-cli apply)
        reads it.
    type: path
  reset:
    description: Reset each module after a verified write (modules that were not written are not reset).
    type: bool
    default: false
notes:
  - Broadcasts stop at a router, so the task runs on a gateway on the modules' segment.
  - Exit code 1 of the command line fails the task and names each module that did not end as planned;
    exit code 2 (a plan or option refused) fails it with the command line's message.
'''

EXAMPLES = r'''
- name: Apply the site's plan from the inventory
  nodewright.site.plan:
    adapter: eth1
    modules:
      - mac: "02:00:00:00:00:01"
        name: Pump 1
        ip: 10.0.0.11
        mask: 255.255.255.0
        target_port: 9001
      - mac: "02:00:00:00:00:02"
        name: Tank north
        mode: UDP_Server

- name: Apply a plan file kept on the gateway, resetting each module written
  nodewright.site.plan:
    src: /etc/nodewright/site.csv
    adapter: eth1
    reset: true
'''

RETURN = r'''
modules:
  description: One entry per module of the plan, as the command line reported it.
  returned: when the command line printed its document
  type: list
  elements: dict
  contains:
    mac:
      description: The module's MAC address.
      type: str
      sample: "02:00:00:00:00:01"
    line:
      description: The plan's line (for C(modules), the entry's place, from 1).
      type: int
      sample: 1
    outcome:
      description: >-
        How the module ended: set, unchanged, would_change, no_answer, read_failed, address_refused,
        write_unanswered, write_failed, verify_unanswered, verify_failed, reset_unconfirmed,
        stopped or socket_error.
      type: str
      sample: set
    written:
      description: Whether a write was sent to the module.
      type: bool
      sample: true
    changes:
      description: Each field that differs, with the value read (from) and the plan's (to).
      type: dict
      sample: {"ip": {"from": "192.168.1.101", "to": "10.0.0.11"}}
not_set:
  description: The modules that did not end as planned (in check mode, were not read), with their outcome.
  returned: always
  type: list
  elements: dict
  sample: [{"mac": "02:00:00:00:00:0A", "outcome": "no_answer"}]
summary:
  description: The command line's counts (modules, outcomes, requests, retries, seconds).
  returned: when the command line printed its document
  type: dict
  sample: {"modules": 20, "outcomes": {"set": 20}, "failed": 0, "requests": 60, "retries": 0, "seconds": 0.2}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.nodewright.site.plugins.module_utils.apply_decision import decide_apply
from ansible_collections.nodewright.site.plugins.module_utils.cli_command import (
    CONNECTION_ARGS, apply_arguments, cli_path, run_cli)
from ansible_collections.nodewright.site.plugins.module_utils.plan_file import temporary_plan

PLAN_ENTRY_ARGS = dict(
    mac=dict(type='str', required=True),
    name=dict(type='str'),
    mode=dict(type='str'),
    ip=dict(type='str'),
    mask=dict(type='str'),
    gateway=dict(type='str'),
    port=dict(type='int'),
    target_ip=dict(type='str'),
    target_port=dict(type='int'),
    block=dict(type='str'),
    code_page=dict(type='int'),
)


def run_apply(module, program, plan_path, alias):
    rc, stdout, stderr = run_cli(module, program,
                                 apply_arguments(plan_path, module.check_mode, module.params['reset']))
    return decide_apply(rc, stdout, stderr, module.check_mode, plan_alias=alias)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            modules=dict(type='list', elements='dict', options=PLAN_ENTRY_ARGS),
            src=dict(type='path'),
            reset=dict(type='bool', default=False),
            **CONNECTION_ARGS
        ),
        mutually_exclusive=[('modules', 'src')],
        required_one_of=[('modules', 'src')],
        supports_check_mode=True,
    )
    program = cli_path(module)
    if module.params['src'] is not None:
        decision = run_apply(module, program, module.params['src'], None)
    else:
        with temporary_plan(module.params['modules'], module.tmpdir) as path:
            decision = run_apply(module, program, path, (path, 'modules'))

    result = dict(changed=decision['changed'], msg=decision['msg'], modules=decision['modules'],
                  summary=decision['summary'], not_set=decision['not_set'])
    if module._diff:
        result['diff'] = decision['diff']
    if decision['failed']:
        module.fail_json(**result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
