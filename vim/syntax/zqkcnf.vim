" Vim syntax file for ZQK.CNF, the ZQKNET BBS configuration source, and the files
" it includes.
"
" The comment character is the first byte of the main file, whatever it is, and
" holds for the included files too. It is taken from b:zqkcnf_comment_char or
" g:zqkcnf_comment_char when set; else, in a file that is not ZQK.CNF, from the
" ZQK.CNF beside it; else from the file's own first byte. After changing that
" byte, :set syntax=zqkcnf reads it again.

if exists('b:current_syntax') || exists('g:loaded_zqkcnf')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

" The comment character, and whether this buffer is the main file, whose first
" byte is that character and no part of line 1.
function! s:ZqkCommentChar() abort
  let given = get(b:, 'zqkcnf_comment_char', get(g:, 'zqkcnf_comment_char', ''))
  if given !=# ''
    return [given[0], 0]
  endif
  let here = expand('%:p')
  let main = glob(fnamemodify(here, ':h') . '/[Zz][Qq][Kk].[Cc][Nn][Ff]', 1, 1)
  if !empty(main) && fnamemodify(main[0], ':p') !=# here && filereadable(main[0])
    " Read as bytes, as the compiler reads it: a byte-order mark is its first byte too,
    " and a line end first leaves no comment character at all. A CR is dropped wherever
    " it stands, even before the first byte.
    let bytes = readfile(main[0], 'B')
    let at = 0
    while at < len(bytes) && bytes[at] == 13
      let at += 1
    endwhile
    if at < len(bytes)
      return [bytes[at] == 10 ? "\n" : bytes[at] < 128 ? nr2char(bytes[at]) : "\xff", 0]
    endif
  endif
  if &l:bomb
    return ["\xff", 1]
  endif
  let first = substitute(getline(1), '\r', '', 'g')
  return [first ==# '' ? "\n" : char2nr(first[0]) >= 128 ? "\xff" : first[0], 1]
endfunction

let [s:comment, s:main] = s:ZqkCommentChar()
" Where a line begins for the reader: in the main file, line 1 begins after the
" comment character.
let s:bol = s:main ? '\%(^\%>1l\|\%1l\%2c\)' : '^'
let s:char = '\V' . escape(s:comment, '\/') . '\m'

" Values: numbers, the Y flags, quoted tokens.
syn match zqkNumber /[+-]\=\<\d\+\>/
syn match zqkFlag /^ *[YN]\>/
syn match zqkFlag /^ *\d\+ \+\zs[YN]\ze *$/
syn region zqkString start=/"/ end=/"\|$/ oneline

" The reader's tests come in this order: the include directive, as the line was
" read; then, leading spaces gone, the end mark; then the comment. A later match
" wins where two begin alike.
" A line end or a byte past ASCII (a byte-order mark) as the comment character
" makes no line a comment.
if s:comment !=# "\n" && s:comment !=# "\xff"
  execute 'syn match zqkComment /' . s:bol . ' *' . s:char . '.*$/ contains=@Spell'
endif
execute 'syn match zqkEndMark /' . s:bol . ' *------.*$/'
execute 'syn match zqkInclude /' . s:bol . '#include \ze/ nextgroup=zqkIncludeFile'
syn match zqkIncludeFile /[^ \t]*/ contained
if s:main
  syn match zqkCommentChar /\%1l\%1c./
endif

hi def link zqkComment      Comment
hi def link zqkCommentChar  Comment
hi def link zqkEndMark      Statement
hi def link zqkInclude      PreProc
hi def link zqkIncludeFile  String
hi def link zqkNumber       Number
hi def link zqkFlag         Boolean
hi def link zqkString       String

unlet s:comment s:main s:bol s:char
let b:current_syntax = 'zqkcnf'

let &cpo = s:cpo_save
unlet s:cpo_save
