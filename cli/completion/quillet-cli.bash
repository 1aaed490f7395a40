# bash completion for quillet-cli                                    -*- shell-script -*-
# Options come from the program's own --help, so they follow the installed version.

_quillet_cli_presets()
{
    local IFS=$'\n' name
    local -a names
    names=($(quillet-cli --list-presets 2>/dev/null | cut -f1))
    COMPREPLY=()
    for name in "${names[@]}"; do
        [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done
}

_quillet_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    # After "--" every word is a control string or a PATH.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    case $prev in
        --preset)
            _quillet_cli_presets
            return
            ;;
        --save-preset)
            # The new name is the user's; an existing one is replaced.
            _quillet_cli_presets
            return
            ;;
        --sort)
            COMPREPLY=($(compgen -W 'name natural mtime taken size' -- "$cur"))
            return
            ;;
        --color | --colour)
            COMPREPLY=($(compgen -W 'auto always never' -- "$cur"))
            return
            ;;
        --from-map)
            _filedir
            [[ - == "$cur"* ]] && COMPREPLY+=(-)
            return
            ;;
        --filter | -f | --edit)
            return
            ;;
        -h | --help | -V | --version | --list-presets)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
} &&
    complete -F _quillet_cli quillet-cli

# ex: filetype=sh
