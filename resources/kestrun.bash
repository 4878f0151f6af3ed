# bash completion for kestrun

_kestrun()
{
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    case $prev in
        --add|--remove)
            # The times of the running program's events, for --remove; none to offer for --add.
            if [[ $prev == --remove ]]; then
                local times
                times=$(kestrun --list 2>/dev/null | cut -c1-8)
                COMPREPLY=($(compgen -W "$times" -- "$cur"))
            fi
            return
            ;;
        --in|--every)
            COMPREPLY=($(compgen -W "1m 5m 10m 15m 30m 1h 1h30m 2h" -- "$cur"))
            return
            ;;
        --days)
            COMPREPLY=($(compgen -W "mon-fri sat,sun mon tue wed thu fri sat sun" -- "$cur"))
            return
            ;;
        --date)
            COMPREPLY=($(compgen -W "$(date +%F) $(date -d tomorrow +%F 2>/dev/null)" -- "$cur"))
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local opts="--help --version --tray --show --add --in --silent --till-closed --disabled
            --not-persistent --every --days --date --once --list --json --remove --quit"
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    fi
}
complete -F _kestrun kestrun
