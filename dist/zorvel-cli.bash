# bash completion for zorvel-cli

_zorvel_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="info dump grid page"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    case $prev in
        -H | --diff)
            _filedir
            return
            ;;
        -o)
            if [[ ${words[1]} == page ]]; then
                _filedir
            fi
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "png bmp" -- "$cur"))
            return
            ;;
        --model | --grid | --size | --jobs)
            return
            ;;
    esac

    local options="-H --help"
    case ${words[1]} in
        grid) options+=" --model --grid" ;;
        page) options+=" --model --all --grid --invert --no-means --no-annotations --size --format --jobs --diff -o" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _filedir
} &&
    complete -F _zorvel_cli zorvel-cli
