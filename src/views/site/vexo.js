// Finds files, routines and names, and text in the programs, as one types.
(function () {
  "use strict";
  var box = document.getElementById("search");
  var input = document.getElementById("search-text");
  var found = document.getElementById("found");
  var whole = document.getElementById("search-whole");
  var code = document.getElementById("code-found");
  if (!box || !input || !found || typeof VEXO_INDEX === "undefined") return;
  box.hidden = false;
  var items = Array.prototype.slice.call(document.querySelectorAll("ul.files li"));

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }
  function element(tag, text) {
    var node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function showNames() {
    var wanted = input.value.trim().toUpperCase();
    items.forEach(function (li) {
      li.hidden = wanted !== "" && li.getAttribute("data-name").indexOf(wanted) < 0;
    });
    clear(found);
    if (wanted === "") return;
    var shown = 0;
    for (var i = 0; i < VEXO_INDEX.length && shown < 50; i++) {
      var entry = VEXO_INDEX[i];
      if (entry[0].toUpperCase().indexOf(wanted) < 0) continue;
      var li = element("li");
      var a = element("a", entry[0]);
      a.href = entry[2];
      li.appendChild(a);
      li.appendChild(document.createTextNode(" " + entry[1]));
      found.appendChild(li);
      shown++;
    }
  }

  // The words of the code (search-words.js), and the texts of the lines
  // (a script per part of a program, loaded when a result needs it).
  var LINE = 4294967296;  // a place is file * LINE + line
  var SHOWN = 100;        // the most lines a search shows
  var words = null;
  var shards = {};
  var pending = {};
  function wordList() {
    if (words === null) {
      words = [];
      VEXO_CODE.words.split("\n").forEach(function (row) {
        var cut = row.indexOf(" ");
        if (cut > 0) words.push([row.slice(0, cut), row.slice(cut + 1)]);
      });
    }
    return words;
  }
  function termsOf(text) {
    var upper = text.replace(/[a-z]+/g, function (s) { return s.toUpperCase(); });
    return upper.match(/[A-Z0-9_\u0080-\uffff]+/g) || [];
  }
  function addPlaces(postings, places) {
    var file = 0;
    postings.split(";").forEach(function (group) {
      var cut = group.indexOf(":");
      file += parseInt(group.slice(0, cut), 36);
      var line = 0;
      group.slice(cut + 1).split(",").forEach(function (step) {
        line += parseInt(step, 36);
        places[file * LINE + line] = true;
      });
    });
  }
  function placesOf(term, prefix) {
    var list = wordList(), places = {}, lo = 0, hi = list.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (list[mid][0] < term) lo = mid + 1; else hi = mid;
    }
    for (var i = lo; i < list.length; i++) {
      var word = list[i][0];
      if (prefix ? word.lastIndexOf(term, 0) !== 0 : word !== term) break;
      addPlaces(list[i][1], places);
    }
    return places;
  }
  function partName(name, part) {
    if (part <= 1) return name;
    var dot = name.lastIndexOf(".");
    return name.slice(0, dot) + "@" + part + name.slice(dot);
  }
  function load(name) {
    if (shards[name] || pending[name]) return;
    pending[name] = true;
    var script = element("script");
    script.src = encodeURIComponent(name);
    script.onerror = function () { arrived(name, 1, []); };
    document.head.appendChild(script);
  }
  function arrived(name, first, lines) {
    shards[name] = {first: first, lines: lines};
    delete pending[name];
    if (Object.keys(pending).length === 0) showCode();
  }
  window.VEXO_LINES = arrived;

  function showCode() {
    clear(code);
    var terms = termsOf(input.value);
    if (terms.length === 0 || typeof VEXO_CODE === "undefined") return;
    var prefix = !(whole && whole.checked);
    var hits = null;
    terms.forEach(function (term) {
      var places = placesOf(term, prefix);
      hits = hits === null ? Object.keys(places).map(Number) : hits.filter(function (p) { return places[p]; });
    });
    hits.sort(function (a, b) { return a - b; });
    var files = {};
    hits.forEach(function (p) { files[Math.floor(p / LINE)] = true; });
    var fileCount = Object.keys(files).length;
    code.appendChild(element("h2", "In the code"));
    code.appendChild(element("p", hits.length === 0 ? "No line of a program has it." :
        (hits.length === 1 ? "1 line" : hits.length + " lines") + " in " +
        (fileCount === 1 ? "1 program" : fileCount + " programs") +
        (hits.length > SHOWN ? ", the first " + SHOWN + " shown." : ".")));
    var list = null, last = -1;
    for (var i = 0; i < hits.length && i < SHOWN; i++) {
      var file = Math.floor(hits[i] / LINE), line = hits[i] % LINE;
      var names = VEXO_CODE.files[file];
      var part = Math.floor((line - 1) / VEXO_CODE.parts) + 1;
      if (file !== last) {
        var heading = element("h3");
        var page = element("a", names[0]);
        page.href = encodeURIComponent(names[1]);
        heading.appendChild(page);
        code.appendChild(heading);
        list = element("ul");
        list.className = "lines";
        code.appendChild(list);
        last = file;
      }
      var shardName = partName(names[2], part);
      var shard = shards[shardName];
      if (!shard) load(shardName);
      var li = element("li");
      var a = element("a", String(line));
      a.className = "n";
      a.href = encodeURIComponent(partName(names[1], part)) + "#L" + line;
      li.appendChild(a);
      var text = shard ? shard.lines[line - shard.first] : undefined;
      li.appendChild(element("code", text === undefined ? "\u2026" : text.trim()));
      list.appendChild(li);
    }
  }

  function showAll() {
    showNames();
    showCode();
  }
  input.addEventListener("input", showAll);
  if (whole) whole.addEventListener("change", showCode);
})();
