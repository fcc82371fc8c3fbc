" Vim compiler file for zqksetup: :make checks ZQK.CNF in the current folder
" (:make -C /board for another) and the quickfix list holds its errors, warnings
" and notes.
"
" zqksetup --check prints, on standard error,
"   FILE:LINE:COL: error: MESSAGE     (or warning:, note:; the column optional)
" with the source line and a caret line under it, indented, and
" "In file included from FILE:LINE:" lines before a diagnostic in an include.
" Standard output is the compiler's report; its "Major error in line" line names
" the place the error line names already, so it is left out like the rest.

if exists('current_compiler')
  finish
endif
let current_compiler = 'zqksetup'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=zqksetup\ --check

" The indented lines first: an echoed source line may hold anything.
CompilerSet errorformat=
      \%-G\ %.%#,
      \%-GIn\ file\ included\ from\ %.%#,
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ %tote:\ %m,
      \%f:%l:\ %trror:\ %m,
      \%f:%l:\ %tarning:\ %m,
      \%f:%l:\ %tote:\ %m,
      \%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
