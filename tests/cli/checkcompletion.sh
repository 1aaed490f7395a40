#!/usr/bin/env bash
# The shell completions of quillet-cli: bash's function on partial command lines, fish's
# completer, and, in all three, the options the program's --help lists.
#   checkcompletion.sh QUILLET_CLI BASH_FILE ZSH_FILE FISH_FILE
set -uo pipefail
cli=$(realpath "$1") bash_file=$(realpath "$2") zsh_file=$(realpath "$3") fish_file=$(realpath "$4")
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=dumb
. "$(dirname "$0")/scratchhome.sh"
expect() { # what expected actual
    if [[ $2 != "$3" ]]; then
        fail "$1"
        echo "  expected: $(printf '%q ' $2)"
        echo "  actual:   $(printf '%q ' $3)"
    fi
}

quillet-cli --save-preset 'Album tracks' 'n(1)<_>*' || fail "saving a preset"
quillet-cli --save-preset Upper au || fail "saving a preset"
cd "$scratch/work" && touch -- -dash first.txt fig.png other

# The long options of --help, sorted, one per line.
help_options=$(quillet-cli --help | grep -oE '^ +(-[A-Za-z0-9], )?--[a-z0-9-]+' |
    grep -oE -- '--[a-z0-9-]+' | sort -u)
[[ $(wc -l <<<"$help_options") -ge 15 ]] || fail "--help lists too few options: $help_options"

# --- bash ----------------------------------------------------------------------------------
bash_complete() { # prints the candidates for a command line, sorted, one per line
    bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion || exit 3
        source "$1" || exit 3
        COMP_LINE=$2
        COMP_POINT=${#COMP_LINE}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _quillet_cli quillet-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort
    ' bash "$bash_file" "$1"
}
[[ -r /usr/share/bash-completion/bash_completion ]] || fail "bash-completion is not installed"
expect "bash: options" "$(sed 's/=$//' <<<"$help_options" | sort -u)" \
    "$(bash_complete 'quillet-cli --' | sed 's/=$//' | sort -u)"
expect "bash: sort keys" "$(printf '%s\n' mtime name natural size taken)" \
    "$(bash_complete 'quillet-cli --sort ')"
expect "bash: presets" "$(printf '%s\n' 'Album\ tracks' Upper)" \
    "$(bash_complete 'quillet-cli -x --preset ')"
expect "bash: a preset by its start" 'Album\ tracks' "$(bash_complete 'quillet-cli --preset Al')"
expect "bash: colours" "$(printf '%s\n' always auto)" "$(bash_complete 'quillet-cli --color=a')"
expect "bash: files after --" "-dash" "$(bash_complete 'quillet-cli -x -- -')"
expect "bash: files" "$(printf '%s\n' fig.png first.txt)" "$(bash_complete 'quillet-cli au f')"
expect "bash: a map or standard input" "$(printf '%s\n' - -dash)" \
    "$(bash_complete 'quillet-cli --from-map -')"

# --- fish ----------------------------------------------------------------------------------
fish_complete() {
    fish --no-config -c "source '$fish_file'; complete -C '$1'" | cut -f1 | sort
}
if command -v fish >/dev/null; then
    expect "fish: options" "$help_options" "$(fish_complete 'quillet-cli --' | sort -u)"
    expect "fish: presets" "$(printf '%s\n' 'Album tracks' Upper)" \
        "$(fish_complete 'quillet-cli --preset ')"
    expect "fish: sort keys" "$(printf '%s\n' mtime name natural size taken)" \
        "$(fish_complete 'quillet-cli --sort ')"
    expect "fish: colours" "$(printf '%s\n' --color=always --color=auto --color=never)" \
        "$(fish_complete 'quillet-cli --color=')"
    expect "fish: files after --" "-dash" "$(fish_complete 'quillet-cli -- -d')"
else
    fail "fish is not installed"
fi

# --- zsh -----------------------------------------------------------------------------------
if command -v zsh >/dev/null; then
    zsh -n "$zsh_file" || fail "zsh: the completion does not parse"
    head -1 "$zsh_file" | grep -qx '#compdef quillet-cli' || fail "zsh: no #compdef line"
    expect "zsh: options" "$help_options" \
        "$(grep -oE -- "--[a-z0-9-]+" "$zsh_file" | sort -u)"
else
    fail "zsh is not installed"
fi

[[ $failures -eq 0 ]] && echo "all completions complete"
exit $((failures > 0))
