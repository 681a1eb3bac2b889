#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: info
short_description: Find the network modules on a gateway's segment and, optionally, read their configuration
version_added: "1.3.0"
description:
  - Runs C(nodewright-cli search) on the gateway and returns every module that answered, with the
    modules whose address needs attention (another module answers with the same IP, the IP lies
    outside the adapter's subnet, or it is no address).
  - With C(backup=true) also runs C(nodewright-cli backup) and returns every module's whole
    configuration, as a plan that M(nodewright.site.plan) applies back.
  - Nothing is written to any module. The command line runs with a fixed locale (C(LC_ALL=C.UTF-8));
    only its exit codes and the stable keys of its JSON documents are read.
author:
  - Nodewright developers (@nodewright)
attributes:
  check_mode:
    support: full
    description: The module only reads, so it runs the same in check mode.
  diff_mode:
    support: none
    description: Nothing changes.
extends_documentation_fragment:
  - nodewright.site.connection
options:
  backup:
    description: Also read every module found and return its configuration.
    type: bool
    default: false
notes:
  - The task fails when no module answered the search, and with C(backup=true) when a module found
    could not be read (each is named; the others are still returned).
'''

EXAMPLES = r'''
- name: List the modules on the segment
  nodewright.site.info:
    adapter: eth1
  register: found

- name: Keep every module's configuration on the control node
  nodewright.site.info:
    adapter: eth1
    backup: true
  register: site

- name: Save it as a plan that nodewright.site.plan can apply back
  ansible.builtin.copy:
    content: "{{ site.backup | to_nice_json }}"
    dest: "backups/{{ inventory_hostname }}.json"
    mode: "0600"
  delegate_to: localhost
'''

RETURN = r'''
modules:
  description: Every module that answered the search, in the order the answers came.
  returned: when the search printed its document
  type: list
  elements: dict
  contains:
    name:
      description: The module's name.
      type: str
      sample: Pump 1
    ip:
      description: The module's IP address as it sent it.
      type: str
      sample: 192.168.1.101
    mac:
      description: The module's MAC address.
      type: str
      sample: "02:00:00:00:00:01"
module_warnings:
  description: The modules whose address needs attention.
  returned: when the search printed its document
  type: list
  elements: dict
  contains:
    mac:
      description: The module's MAC address.
      type: str
      sample: "02:00:00:00:00:02"
    ip:
      description: The module's IP address.
      type: str
      sample: 192.168.1.101
    flags:
      description: Why, as stable codes, shared_ip, outside_subnet or unreadable_ip.
      type: list
      elements: str
      sample: ["shared_ip"]
backup:
  description: >-
    Every module's configuration that could be read, as plan entries (mac, name, mode, ip, mask,
    gateway, port, target_ip, target_port, and block and code_page, which give every one of the
    42 bytes back). A name that is not text in the code page and a work mode outside 0-3 are
    left out of the readable keys; the block keeps them.
  returned: when backup is true
  type: list
  elements: dict
  sample: [{"mac": "02:00:00:00:00:01", "name": "Pump 1", "mode": "TCP_Server", "ip": "192.168.1.101",
            "mask": "255.255.255.0", "gateway": "192.168.1.1", "port": 8000, "target_ip": "192.168.1.10",
            "target_port": 9000}]
unread:
  description: The modules found but not read by the backup, with their outcome.
  returned: when backup is true
  type: list
  elements: dict
  sample: [{"mac": "02:00:00:00:00:0A", "outcome": "no_answer"}]
'''

import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.nodewright.site.plugins.module_utils.cli_command import (
    CONNECTION_ARGS, cli_path, run_cli)
from ansible_collections.nodewright.site.plugins.module_utils.info_decision import (
    decide_backup, decide_search)


def read_text(path):
    if not os.path.exists(path):
        return None
    with open(path, encoding='utf-8') as backup_file:
        return backup_file.read()


def run_backup(module, program):
    """The backup written into a private temporary folder, read, and the folder removed."""
    folder = tempfile.mkdtemp(prefix='nodewright-backup-', dir=module.tmpdir)
    try:
        path = os.path.join(folder, 'backup.json')
        rc, stdout, stderr = run_cli(module, program, ['backup', '--json', path])
        return decide_backup(rc, stdout, stderr, read_text(path))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    module = AnsibleModule(
        argument_spec=dict(backup=dict(type='bool', default=False), **CONNECTION_ARGS),
        supports_check_mode=True,
    )
    program = cli_path(module)
    rc, stdout, stderr = run_cli(module, program, ['--json', 'search'])
    search = decide_search(rc, stdout, stderr)
    result = dict(changed=False, msg=search['msg'], modules=search['modules'],
                  module_warnings=search['warnings'])
    if search['failed']:
        module.fail_json(**result)
    if module.params['backup']:
        backup = run_backup(module, program)
        result.update(backup=backup['backup'], unread=backup['unread'])
        if backup['failed']:
            result['msg'] = backup['msg']
            module.fail_json(**result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
