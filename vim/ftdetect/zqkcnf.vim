" ZQK.CNF, the ZQKNET BBS configuration source, and the files it includes.
" An included file can have any name, so it is known by the main file beside it
" that names it in an "#include " line, directly or through another include.

" let g:loaded_zqkcnf = 1 in the vimrc turns the whole add-on off.
if exists('g:loaded_zqkcnf')
  finish
endif

autocmd BufNewFile,BufRead [Zz][Qq][Kk].[Cc][Nn][Ff] setfiletype zqkcnf
autocmd BufRead * if !did_filetype() && s:ZqkIncluded(expand('<afile>:p')) | setfiletype zqkcnf | endif

" True when the ZQK.CNF in the file's folder includes it. Includes are opened from
" the folder zqksetup runs in, so only that folder is searched; at most six files
" are open at once, so the chain is followed no deeper.
function! s:ZqkIncluded(path) abort
  let folder = fnamemodify(a:path, ':h')
  let main = glob(folder . '/[Zz][Qq][Kk].[Cc][Nn][Ff]', 1, 1)
  if empty(main) || filereadable(a:path) == 0
    return 0
  endif
  let wanted = fnamemodify(a:path, ':t')
  let files = [main[0]]
  let seen = {}
  for depth in range(6)
    let next = []
    for file in files
      if has_key(seen, file) || !filereadable(file)
        continue
      endif
      let seen[file] = 1
      for line in readfile(file, '', 2000)
        let name = matchstr(line, '^#include \zs[^ \t\r]\+')
        if name ==# wanted
          return 1
        elseif name !=# ''
          call add(next, folder . '/' . name)
        endif
      endfor
    endfor
    let files = next
  endfor
  return 0
endfunction
