# bash completion for velkaris: its options, power names after --command and
# --mask, and file names elsewhere. Plain bash: no bash-completion helper needed.
_velkaris()
{
    local current=${COMP_WORDS[COMP_CWORD]} word
    local options='--help --version --powers --command --mask'
    local names='heal jump speed push pull mind-trick grip lightning rage protect absorb
                 team-heal team-force drain sense saber-offense saber-defense saber-throw all'
    COMPREPLY=()
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in
            --help | -h | --version | -v) return ;;
            --command | --mask)
                [[ $current == -* ]] || mapfile -t COMPREPLY < <(compgen -W "$names" -- "${current,,}")
                return ;;
            --) compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$current")
                return ;;
        esac
    done
    if [[ $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
    fi
} &&
    complete -F _velkaris velkaris
