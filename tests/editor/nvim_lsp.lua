-- Neovim's own language client (the 0.7 interface) against `vexo --lsp`,
-- headless: what a user does in the editor, each outcome printed as one
-- line for the test to compare.
--   VEXO=path/to/vexo APP=/the/application nvim --headless --clean -c 'luafile nvim_lsp.lua'
local app = os.getenv('APP')
local say = function(text) io.stdout:write(text, '\n') io.stdout:flush() end
local quit = function(status) io.stdout:flush() vim.cmd(status == 0 and 'qa!' or ('cq! ' .. status)) end

local id = vim.lsp.start_client({ name = 'vexo', cmd = { os.getenv('VEXO'), '--lsp' }, root_dir = app })
if not id then say('no server') return quit(2) end

vim.cmd('edit ' .. vim.fn.fnameescape(app .. '/MAIN.PRG'))
local main = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(main, id)
local ready = vim.wait(10000, function()
  local client = vim.lsp.get_client_by_id(id)
  return client ~= nil and client.initialized
end, 10)
if not ready then say('no answer to initialize') return quit(3) end

-- The diagnostics pushed once the model is built.
local function problems(buf) return #vim.diagnostic.get(buf) end
vim.wait(10000, function() return problems(main) > 0 end, 10)
say('diagnostics after open: ' .. problems(main))

local function ask_in(buf, method, line, character, extra)
  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) } }
  if line then params.position = { line = line, character = character } end
  for k, v in pairs(extra or {}) do params[k] = v end
  local answers = vim.lsp.buf_request_sync(buf, method, params, 10000) or {}
  for _, a in pairs(answers) do return a.result end
end
local function ask(method, line, character, extra) return ask_in(main, method, line, character, extra) end

local hover = ask('textDocument/hover', 5, 18)
say('hover: ' .. (hover and hover.contents.value:gsub('\n.*', '') or 'nothing'))
local refs = ask('textDocument/references', 4, 1, { context = { includeDeclaration = true } })
say('references: ' .. (refs and #refs or 0))
local symbols = vim.lsp.buf_request_sync(main, 'workspace/symbol', { query = 'tax' }, 10000) or {}
for _, a in pairs(symbols) do say('workspace symbol: ' .. a.result[1].name) end

-- Raw requests where 0.7 has no command that answers: completion in
-- CUSTNO of DO AddCust WITH CUSTNO, signature help inside Tax(, the
-- semantic tokens of the file (five numbers each).
local completion = ask('textDocument/completion', 5, 18)
local labels = {}
for _, item in ipairs(completion and completion.items or {}) do table.insert(labels, item.label) end
say('completion: ' .. table.concat(labels, ' '))
local signature = ask('textDocument/signatureHelp', 6, 6)
say('signature: ' .. (signature and signature.signatures[1].label or 'nothing'))
local tokens = ask('textDocument/semanticTokens/full')
say('semantic tokens: ' .. (tokens and #tokens.data / 5 or 0))

-- gd on DO AddCust: the editor opens the procedure file at the routine.
vim.api.nvim_win_set_cursor(0, { 6, 4 })
vim.lsp.buf.definition()
vim.wait(10000, function() return vim.api.nvim_get_current_buf() ~= main end, 10)
local at = vim.api.nvim_win_get_cursor(0)
say(string.format('definition: %s %d:%d', vim.fn.fnamemodify(vim.api.nvim_buf_get_name(0), ':t'), at[1], at[2]))

-- Formatting the procedure file the jump opened, as the R run would.
local procs = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(procs, id)
vim.lsp.buf.formatting_sync(nil, 10000)
say('formatted: ' .. table.concat(vim.api.nvim_buf_get_lines(procs, 0, -1, false), '|'))

local folds = ask_in(procs, 'textDocument/foldingRange')
local spans = {}
for _, f in ipairs(folds or {}) do table.insert(spans, (f.startLine + 1) .. '-' .. (f.endLine + 1)) end
say('folding: ' .. table.concat(spans, ' '))

-- The call hierarchy, as raw requests (0.7 has commands, not answers).
local items = ask('textDocument/prepareCallHierarchy', 6, 3)
local incoming = vim.lsp.buf_request_sync(main, 'callHierarchy/incomingCalls', { item = items[1] }, 10000) or {}
for _, a in pairs(incoming) do
  say('incoming calls of ' .. items[1].name .. ': ' .. #a.result .. ' from ' .. a.result[1].from.name)
end

-- Typing over a line: Helper() becomes Unused(), and the call resolves.
vim.cmd('buffer ' .. main)
vim.api.nvim_buf_set_lines(main, 7, 8, false, { '? Unused()' })
vim.wait(10000, function() return problems(main) == 1 end, 10)
say('diagnostics after typing: ' .. problems(main))

-- Renaming Tax where it is called: the editor asks prepareRename, then
-- changes both files.
vim.api.nvim_win_set_cursor(0, { 7, 3 })
vim.lsp.buf.rename('Levy')
vim.wait(10000, function() return vim.api.nvim_buf_get_lines(main, 6, 7, false)[1] ~= '? Tax(nTotal)' end, 10)
say('renamed: ' .. vim.api.nvim_buf_get_lines(main, 6, 7, false)[1] .. ' | ' ..
  vim.trim(vim.api.nvim_buf_get_lines(procs, 5, 6, false)[1]))

vim.lsp.stop_client(id)
vim.wait(5000, function() return vim.lsp.client_is_stopped(id) end, 10)
quit(0)
