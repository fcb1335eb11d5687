# bash completion for vexo(1)
#
# The filespec and the files of the set are file names; after them come the
# one-letter switches (T, L, R, X, S=, P, F=).  Long options stand anywhere
# before "--".  The dialects offered are those of the VEXO.CFG the run would
# read (vexo --show-config, with the line's --config); options the program
# lists in its --help that are not below are offered too.

# Every long option and the kind of its value: none, required (=) or
# optional ([=]), then what the value is.
_vexo_option_table='
help none -
version none -
show-config none -
config required file
dialect required dialect
calls optional program
callers required program
unused optional program
uses required -
symbols none -
json none -
sql optional sql
html required dir
csv required dir
tags optional file
etags optional file
lsp none -
encoding required encoding
format required format
recursive none -
brief none -
rows none -
deleted required deleted
keep-blanks none -
builtins none -
diff none -
check none -
utf8 none -
quiet none -
include required dir
'

_vexo_encodings='CP437 CP850 CP852 CP855 CP857 CP860 CP861 CP862 CP863 CP864 CP865 CP866 CP869
CP1250 CP1251 CP1252 CP1253 CP1254 CP1255 CP1256 CP1257 ISO-8859-1 ISO-8859-2 ISO-8859-5
ISO-8859-7 ISO-8859-9 ISO-8859-15 KOI8-R KOI8-U UTF-8'

# "name kind what" lines: the table, then the options of the program's
# --help that the table does not name (their value taken as a file when
# the help calls it FILE, a directory when DIR).
_vexo_options() {
    local program=$1 line name value kind what
    printf '%s\n' "$_vexo_option_table"
    "$program" --help 2>/dev/null | while IFS= read -r line; do
        [[ $line =~ ^\ +(-[[:alnum:]],\ +)?--([[:alnum:]-]+)(\[?=([A-Z]+)\]?)? ]] || continue
        name=${BASH_REMATCH[2]}
        value=${BASH_REMATCH[3]}
        [[ $_vexo_option_table == *$'\n'"$name "* ]] && continue
        kind=none
        [[ $value == =* ]] && kind=required
        [[ $value == '[='* ]] && kind=optional
        case ${BASH_REMATCH[4]} in
            FILE) what=file ;;
            DIR) what=dir ;;
            *) what=- ;;
        esac
        printf '%s %s %s\n' "$name" "$kind" "$what"
    done
}

# The dialects of the configuration the run would read: the names on its
# word sections' first lines, each once, in the file's order.
_vexo_dialects() {
    local program=$1 config=$2 path
    if [[ -n $config ]]; then
        path=$config
    else
        path=$("$program" --show-config 2>/dev/null) || return 0
    fi
    [[ -r $path ]] || return 0
    LC_ALL=C awk '{ sub(/\r$/, ""); key = tolower($1) }
        (key == "controlwords_start" || key == "keywords_start") && $2 != "" && !seen[tolower($2)]++ { print $2 }' \
        "$path" 2>/dev/null
}

# The program names beside the line's files: the .PRG files of the current
# directory, as names to give --calls, --callers and --unused.
_vexo_programs() {
    local f
    for f in *; do
        [[ -f $f ]] || continue
        case ${f,,} in
            *.prg) printf '%s\n' "${f^^}" ;;
        esac
    done
}

# The words (one a line on standard input) that start with `cur`, letter
# case ignored, as option values and xBase names are.
_vexo_match() {
    local cur=${1,,} word
    while IFS= read -r word; do
        [[ -n $word && ${word,,} == "$cur"* ]] && printf '%s\n' "$word"
    done
}

# Sets COMPREPLY to the values of kind `what` that start with `cur`, each
# with `prefix` in front.
_vexo_values() {
    local what=$1 cur=$2 prefix=$3 program=$4 config=$5 candidates=()
    case $what in
        file) mapfile -t candidates < <(compgen -f -- "$cur") ;;
        dir) mapfile -t candidates < <(compgen -d -- "$cur") ;;
        dialect) mapfile -t candidates < <(_vexo_dialects "$program" "$config" | _vexo_match "$cur") ;;
        encoding) mapfile -t candidates < <(printf '%s\n' $_vexo_encodings | _vexo_match "$cur") ;;
        format) mapfile -t candidates < <(printf '%s\n' text dot | _vexo_match "$cur") ;;
        sql) mapfile -t candidates < <(printf '%s\n' postgresql sqlite | _vexo_match "$cur") ;;
        deleted) mapfile -t candidates < <(printf '%s\n' keep | _vexo_match "$cur") ;;
        program) mapfile -t candidates < <(_vexo_programs | _vexo_match "$cur") ;;
    esac
    COMPREPLY=("${candidates[@]/#/$prefix}")
    case $what in
        file | dir) compopt -o filenames 2>/dev/null ;;
    esac
}

_vexo() {
    local program=${COMP_WORDS[0]} cword=$COMP_CWORD
    local cur words=() i word config='' ended='' seen_files=''
    COMPREPLY=()
    [[ $program == */* || -n $(type -P "$program") ]] || program=vexo
    program=${program/#\~/$HOME}

    # The line as words, with "--name", "=", "value" (bash splits at "=")
    # joined again where no blank stands between them; `at` is the word
    # being completed.
    local rest=$COMP_LINE joined=() at=0 glue
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        word=${COMP_WORDS[i]}
        glue=1
        if [[ $rest == [[:space:]]* ]]; then
            glue=''
            rest=${rest#"${rest%%[![:space:]]*}"}
        fi
        rest=${rest#"$word"}
        if ((i > 1)) && [[ -n $glue && ($word == = || ${COMP_WORDS[i - 1]} == =) ]]; then
            joined[-1]+=$word
        else
            joined+=("$word")
        fi
        ((i == cword)) && at=$((${#joined[@]} - 2))
    done
    words=("${joined[@]:1}")
    ((at >= ${#words[@]})) && words+=("")
    cur=${words[at]}

    # What stands before the word: the --config given, "--", the files.
    local lines name kind what
    lines=$(_vexo_options "$program")
    for ((i = 0; i < at; i++)); do
        word=${words[i]}
        if [[ -z $ended && $word == -- ]]; then
            ended=1
        elif [[ -z $ended && $word == --* ]]; then
            name=${word#--}
            name=${name%%=*}
            [[ $name == config && $word == *=* ]] && config=${word#*=}
            kind=$(awk -v n="$name" '$1 == n { print $2; exit }' <<<"$lines")
            if [[ $kind == required && $word != *=* ]]; then
                ((i++))  # the value as the next word
                [[ $name == config ]] && config=${words[i]}
            fi
        elif [[ -z $ended && $word == -h ]]; then
            :
        else
            seen_files=1
        fi
    done
    config=${config/#\~/$HOME}

    # A required value given as the next word.
    if ((at > 0)) && [[ -z $ended ]]; then
        word=${words[at - 1]}
        if [[ $word == --* && $word != *=* ]]; then
            name=${word#--}
            read -r kind what < <(awk -v n="$name" '$1 == n { print $2, $3; exit }' <<<"$lines")
            if [[ $kind == required ]]; then
                _vexo_values "$what" "$cur" '' "$program" "$config"
                return 0
            fi
        fi
    fi

    # --name=value: the value.  The reply replaces the text after "=" when
    # bash split the word there, else the whole word.
    local prefix=''
    [[ $COMP_WORDBREAKS != *=* ]] && prefix=${cur%%=*}=
    if [[ -z $ended && $cur == --*=* ]]; then
        name=${cur%%=*}
        name=${name#--}
        read -r kind what < <(awk -v n="$name" '$1 == n { print $2, $3; exit }' <<<"$lines")
        [[ $kind == required || $kind == optional ]] && _vexo_values "$what" "${cur#*=}" "$prefix" "$program" "$config"
        return 0
    fi
    if [[ $cur == [Ff]=* ]]; then
        _vexo_values file "${cur#*=}" "$prefix" "$program" "$config"
        return 0
    fi
    [[ $cur == [Ss]=* ]] && return 0

    # An option's name.
    if [[ -z $ended && $cur == -* ]]; then
        local names=()
        while read -r name kind what; do
            [[ -z $name ]] && continue
            if [[ $kind == required ]]; then names+=("--$name="); else names+=("--$name"); fi
        done <<<"$lines"
        names+=(-h --)
        mapfile -t COMPREPLY < <(compgen -W "${names[*]}" -- "$cur")
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return 0
    fi

    # The filespec and the files of the set; after the filespec the
    # switches too.
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
    if [[ -n $seen_files ]]; then
        local switches
        mapfile -t switches < <(printf '%s\n' T L R X S= P PN F= | _vexo_match "$cur")
        COMPREPLY+=("${switches[@]}")
        [[ ${cur^^} == [SF]* ]] && compopt -o nospace 2>/dev/null
    fi
    return 0
}

complete -F _vexo vexo
