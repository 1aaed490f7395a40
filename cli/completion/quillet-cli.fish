# fish completion for quillet-cli

function __quillet_cli_presets
    quillet-cli --list-presets 2>/dev/null | string replace -r '\t.*' ''
end

complete -c quillet-cli -s r -l recursive -d 'Read directories recursively'
complete -c quillet-cli -l sort -x -a 'name natural mtime taken size' -d 'Put the entries in order first'
complete -c quillet-cli -l reverse -d 'The order the other way round'
complete -c quillet-cli -l number-per-directory -d 'The counter starts again in each directory'
complete -c quillet-cli -s f -l filter -x -d 'Only entries whose name matches (PCRE2)'
complete -c quillet-cli -s 0 -l null -d 'PATHs from standard input, NUL-separated'
complete -c quillet-cli -l print0 -d 'Print old and new paths, NUL-separated'
complete -c quillet-cli -l color -x -a 'auto always never' -d 'Colour the table'
complete -c quillet-cli -s x -l execute -d 'Carry out the renames'
complete -c quillet-cli -l skip-conflicts -d 'Rename what can be and leave the rest'
complete -c quillet-cli -l overwrite -d 'Replace entries outside the run'
complete -c quillet-cli -l undo -d 'Show (with -x do) the undo of the latest run'
complete -c quillet-cli -l history -d 'List the recorded runs'
complete -c quillet-cli -l json -d 'The plan, --history or --undo as JSON'
complete -c quillet-cli -l preset -x -a '(__quillet_cli_presets)' -d 'The control string saved under a name'
complete -c quillet-cli -l list-presets -d 'List the saved presets'
complete -c quillet-cli -l save-preset -x -a '(__quillet_cli_presets)' -d 'Save a control string under a name'
complete -c quillet-cli -l from-map -r -F -d 'New names from a map file'
complete -c quillet-cli -l edit -d 'Edit the (new) names in $VISUAL or $EDITOR'
complete -c quillet-cli -s h -l help -d 'Show the help'
complete -c quillet-cli -s V -l version -d 'Show the version'
