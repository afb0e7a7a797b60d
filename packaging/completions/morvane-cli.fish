# fish completion for morvane-cli
set -l commands catalogue daemon extract index lan lines scan search settings update watch
complete -c morvane-cli -f
complete -c morvane-cli -l home -r -a '(__fish_complete_directories)' -d 'program folder'
complete -c morvane-cli -l data -r -a '(__fish_complete_directories)' -d 'application-data folder'
complete -c morvane-cli -l drive -r -a '(__fish_complete_directories)' -d 'catalogue this root'
complete -c morvane-cli -l json -d 'one JSON object per result row'
complete -c morvane-cli -l color -x -a 'auto always never' -d 'colour and layout'
complete -c morvane-cli -l limit -x -d 'print at most N result rows'
complete -c morvane-cli -s 0 -l null -d 'only the paths, each ended by NUL'
complete -c morvane-cli -l version -d 'show the version'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a catalogue -d 'build the name catalogue, report or list it'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a daemon -d 'keep catalogue and index current'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a extract -d 'text of files as read'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a index -d 'the word index'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a lan -d 'computers on the LAN'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a lines -d 'lines that hold the query'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a scan -d 'content search without the index'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a search -d 'search names and indexed content'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a settings -d 'a value of Setting.ini'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a update -d 'check for and install updates'
complete -c morvane-cli -n "not __fish_seen_subcommand_from $commands" -a watch -d 'print file changes'
complete -c morvane-cli -n "__fish_seen_subcommand_from search" -l mode -x -a 'name content both'
complete -c morvane-cli -n "__fish_seen_subcommand_from search" -l sort -x -a 'name date size'
complete -c morvane-cli -n "__fish_seen_subcommand_from search" -l size-mode -x -a '0 1 2 3 4 5 6'
complete -c morvane-cli -n "__fish_seen_subcommand_from search" -l date-mode -x -a '0 1 2 3 4 5 6'
complete -c morvane-cli -n "__fish_seen_subcommand_from search" -l desc
complete -c morvane-cli -n "__fish_seen_subcommand_from scan" -l text -x
complete -c morvane-cli -n "__fish_seen_subcommand_from scan" -l types -x
complete -c morvane-cli -n "__fish_seen_subcommand_from scan" -a '(__fish_complete_directories)'
complete -c morvane-cli -n "__fish_seen_subcommand_from catalogue" -l list
complete -c morvane-cli -n "__fish_seen_subcommand_from daemon" -l lan
complete -c morvane-cli -n "__fish_seen_subcommand_from extract lines" -F
complete -c morvane-cli -n "__fish_seen_subcommand_from index; and not __fish_seen_subcommand_from build resume add stats words" -a 'build resume add stats words'
complete -c morvane-cli -n "__fish_seen_subcommand_from index" -l scope -r -a '(__fish_complete_directories)'
complete -c morvane-cli -n "__fish_seen_subcommand_from index" -l types -x
complete -c morvane-cli -n "__fish_seen_subcommand_from lan; and not __fish_seen_subcommand_from peers search get" -a 'peers search get'
complete -c morvane-cli -n "__fish_seen_subcommand_from settings; and not __fish_seen_subcommand_from get set" -a 'get set'
complete -c morvane-cli -n "__fish_seen_subcommand_from update; and not __fish_seen_subcommand_from check install" -a 'check install'
