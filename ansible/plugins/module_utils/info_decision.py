# -*- coding: utf-8 -*-
# Copyright (c) 2026 the Nodewright developers
# MIT License (see LICENSE in the repository's root)
"""What `nodewright-cli search --json` and `backup FILE --json` give the info module.

As for apply, only exit codes and stable keys and codes are read, never a sentence.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

# The per-module code of a backup for a module whose configuration was read.
READ = 'read'


def _document(stdout, list_key):
    try:
        document = json.loads(stdout)
    except ValueError:
        return None
    if not isinstance(document, dict) or not isinstance(document.get(list_key), list):
        return None
    return document


def _ended(rc, stderr):
    problem = (stderr or '').strip()
    return 'nodewright-cli ended with exit code %s%s' % (rc, ': ' + problem if problem else '')


def decide_search(rc, stdout, stderr):
    """The search's rows (name, ip, mac) and warnings (mac, ip, flags); failed unless exit 0."""
    document = _document(stdout, 'modules')
    result = dict(failed=rc != 0, msg='', modules=[], warnings=[])
    if document is not None:
        result['modules'] = document['modules']
        result['warnings'] = document.get('warnings') or []
    if rc != 0:
        result['msg'] = 'search: ' + _ended(rc, stderr)
    elif document is None:
        result['failed'] = True
        result['msg'] = 'search: nodewright-cli printed no JSON document'
    else:
        result['msg'] = '%d modules found, %d with warnings' % (
            len(result['modules']), len(result['warnings']))
    return result


def decide_backup(rc, stdout, stderr, backup_text):
    """Every module's configuration from the backup file's text (None when none was written);
    failed unless exit 0, naming each module that could not be read."""
    document = _document(stdout, 'modules')
    result = dict(failed=rc != 0, msg='', backup=[], unread=[])
    if backup_text is not None:
        try:
            result['backup'] = json.loads(backup_text)
        except ValueError:
            result['failed'] = True
            result['msg'] = 'backup: the file written is not JSON'
            return result
    if document is not None:
        result['unread'] = [dict(mac=m.get('mac'), outcome=m.get('outcome'))
                            for m in document['modules'] if m.get('outcome') != READ]
    if rc == 0 and document is None:
        result['failed'] = True
        result['msg'] = 'backup: nodewright-cli printed no JSON document'
    elif rc != 0 and result['unread']:
        result['msg'] = 'backup: %d modules not read: %s' % (len(result['unread']), ', '.join(
            '%s (%s)' % (m['mac'], m['outcome']) for m in result['unread']))
    elif rc != 0:
        result['msg'] = 'backup: ' + _ended(rc, stderr)
    return result
