"""A compile command from compile_commands.json, turned to another use."""

_TAKES_A_VALUE = ("-o", "-MF", "-MT", "-MQ")
_DROPPED = ("-c", "-MD", "-MMD")


def without_outputs(words, source=None):
    """The command's words without its object and dependency-file options (and SOURCE, if given),
    ready for another mode of the same compiler (-E, -MM)."""
    out = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word in _TAKES_A_VALUE:
            skip = True
            continue
        if word in _DROPPED or word == source:
            continue
        out.append(word)
    return out
