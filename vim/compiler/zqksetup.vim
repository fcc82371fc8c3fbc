" Vim compiler file for zqksetup: :make checks the board of the file being edited,
" the ZQK.CNF in that file's folder (so an included file checks the main file beside
" it), and the quickfix list holds its errors, warnings and notes, the errors first.
"
" zqksetup --check prints, on standard error,
"   FILE:LINE:COL: error: MESSAGE     (or warning:, note:; the column optional)
" with the source line and a caret line under it, indented, and
" "In file included from FILE:LINE:" lines before a diagnostic in an include. Under
" -C the names carry the folder, so the list finds the files from any current folder.
" Standard output is the compiler's report; its "Major error in line" line names
" the place the error line names already, so it is left out like the rest.

if exists('current_compiler') || exists('g:loaded_zqkcnf')
  finish
endif
let current_compiler = 'zqksetup'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=zqksetup\ --check\ -C\ %:p:h:S

" The indented lines first: an echoed source line may hold anything.
let s:errorformat = join([
      \ '%-G %.%#',
      \ '%-GIn file included from %.%#',
      \ '%f:%l:%c: %trror: %m',
      \ '%f:%l:%c: %tarning: %m',
      \ '%f:%l:%c: %tote: %m',
      \ '%f:%l: %trror: %m',
      \ '%f:%l: %tarning: %m',
      \ '%f:%l: %tote: %m',
      \ '%f: %trror: %m',
      \ '%-G%.%#'], ',')
execute 'CompilerSet errorformat=' . escape(s:errorformat, ' \|"')

" The check prints in the order of the source, so a warning on an earlier line comes
" before the error that failed the run. Once the list is read, each error moves ahead
" of the warnings, with the notes that follow it; otherwise the order stays.
function! s:ErrorsFirst(location) abort
  if &errorformat !=# s:errorformat
    return
  endif
  let entries = a:location ? getloclist(0) : getqflist()
  let errors = []
  let others = []
  let into = others
  for entry in entries
    if entry.valid && entry.type !=? 'n'
      let into = entry.type ==? 'e' ? errors : others
    endif
    call add(into, entry)
  endfor
  if empty(errors) || entries[0 : len(errors) - 1] ==# errors
    return
  endif
  if a:location
    call setloclist(0, errors + others, 'r')
  else
    call setqflist(errors + others, 'r')
  endif
endfunction

augroup zqksetup_errors_first
  autocmd!
  autocmd QuickFixCmdPost make,cfile,cgetfile call s:ErrorsFirst(0)
  autocmd QuickFixCmdPost lmake,lfile,lgetfile call s:ErrorsFirst(1)
augroup END

let &cpo = s:cpo_save
unlet s:cpo_save
