# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""The options every module of the collection shares: where nodewright-cli talks."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  cli:
    description: The nodewright-cli program; a name without C(/) is looked up on the gateway's PATH.
    type: str
    default: nodewright-cli
  adapter:
    description: The gateway's network adapter on the modules' segment, by number or name.
    type: str
  device_port:
    description: The modules' communication port (1-65535); the command line's default when left out.
    type: int
  local_port:
    description: The gateway's own communication port (1-65535); the command line's default when left out.
    type: int
  code_page:
    description: The code page of module names (passed as C(--code-page)); the command line's default when left out.
    type: int
requirements:
  - nodewright-cli on the gateway
'''
