# bash completion for morvane-cli
_morvane_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cword=$COMP_CWORD
  local -a words=("${COMP_WORDS[@]}")
  local commands="catalogue daemon extract index lan lines scan search settings update watch"
  local global="--home --data --drive --json --color --limit --null -0 --help --version"
  case $prev in
    --home | --data | --drive | --scope | --to) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --color) COMPREPLY=($(compgen -W "auto always never" -- "$cur")); return ;;
    --mode) COMPREPLY=($(compgen -W "name content both" -- "$cur")); return ;;
    --sort) COMPREPLY=($(compgen -W "name date size" -- "$cur")); return ;;
    --size-mode | --date-mode) COMPREPLY=($(compgen -W "0 1 2 3 4 5 6" -- "$cur")); return ;;
    --limit | --types | --text) return ;;
  esac
  local i command="" sub=""
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --home | --data | --drive | --color | --limit) ((i++)) ;;
      -*) ;;
      *) if [[ -z $command ]]; then command=${words[i]}; elif [[ -z $sub ]]; then sub=${words[i]}; fi ;;
    esac
  done
  local options=""
  case $command in
    "") COMPREPLY=($(compgen -W "$commands $global" -- "$cur")); return ;;
    search) options="--mode --size-mode --size-min --size-max --date-mode --date-from --date-to --sort --desc --repeat" ;;
    scan) options="--text --types"; [[ $cur != -* ]] && { COMPREPLY=($(compgen -d -- "$cur")); return; } ;;
    catalogue) options="--list" ;;
    daemon) options="--lan --port --name" ;;
    extract) options="--words"; [[ $cur != -* ]] && { COMPREPLY=($(compgen -f -- "$cur")); return; } ;;
    lines) options="--exact"; [[ $cur != -* ]] && { COMPREPLY=($(compgen -f -- "$cur")); return; } ;;
    watch) options="--inotify" ;;
    index) [[ -z $sub ]] && { COMPREPLY=($(compgen -W "build resume add stats words" -- "$cur")); return; }
      options="--scope --types --speed"; [[ $sub == add && $cur != -* ]] && { COMPREPLY=($(compgen -f -- "$cur")); return; } ;;
    lan) [[ -z $sub ]] && { COMPREPLY=($(compgen -W "peers search get" -- "$cur")); return; }
      options="--wait" ;;
    settings) [[ -z $sub ]] && { COMPREPLY=($(compgen -W "get set" -- "$cur")); return; }
      [[ $prev == get || $prev == set ]] && COMPREPLY=($(compgen -W "SearchMode NetworkStatus monitorFilesChange catalogueHiddenFolders catalogueExcludeFolders OnlineManualUrl ContactUsUrl HomePageUrl" -- "$cur"))
      return ;;
    update) [[ -z $sub ]] && { COMPREPLY=($(compgen -W "check install" -- "$cur")); return; }
      options="--to" ;;
  esac
  COMPREPLY=($(compgen -W "$options $global" -- "$cur"))
}
complete -F _morvane_cli morvane-cli
