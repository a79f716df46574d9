// The page's side of the web backend: what the program asks of the page (index.html), linked in
// as an emscripten JavaScript library. The C++ side declares these functions in page_calls.hpp
// and is their only caller.
//
// Each function the program calls is a `function` expression: this emscripten names them by
// rewriting that keyword, which an arrow function does not have. Inside them, and in the page's
// state, everything is plain modern JavaScript, save one thing: no destructuring declaration
// (`const { a } = b`), which this emscripten's optimizer drops as if unused (eslint refuses one
// here: no-restricted-syntax in .eslintrc.js).
mergeInto(LibraryManager.library, {
  // What the page's functions share, one object for all of them.
  $divesimPage: {
    // Ends the program's sleep; set only while it sleeps.
    endSleep: null,
    // The canvas's 2D context, and the picture over the program's memory that it is painted
    // from, from the first picture on (made again only when the memory grows).
    context: null,
    picture: null,
    // The address of the last file offered for download, freed when the next one is offered.
    download: null,
    // The file being written in pieces ({ parts, name, type }), while one is.
    pieces: null,
    // Offers `blob` to download as the file `name`.
    offerBlob: (blob, name) => {
      if (divesimPage.download) {
        URL.revokeObjectURL(divesimPage.download);
      }
      divesimPage.download = URL.createObjectURL(blob);
      const link = document.createElement('a');
      link.href = divesimPage.download;
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
    },
    // A log file the user chose or dropped, waiting for the program: { name, bytes }, bytes null
    // when the file is too large for a key log.
    log: null,
    // Whether the page's address has changed since the program last asked.
    newAddress: false,
    // Shows a message over the page, clear of its layout, under those already shown (so that
    // none hides another), until the user dismisses it or noteShownMs has passed; '' takes them
    // all away. A message already shown goes, and this one comes at the bottom with its full
    // time; the one `replacing` names (a message that this one says better) goes too, and this
    // one keeps the time it had left. At most notesShown stand at once, the oldest going first.
    // Each is one line of at most noteLength characters.
    showNote: (text, replacing = null) => {
      const page = divesimPage;
      const toast = document.getElementById('toast');
      if (text === '') {
        for (const entry of [...toast.children].filter((shown) => !shown.dataset.question)) {
          page.dropNote(entry);
        }
        return;
      }
      const oneLine = (message) => {
        const line = message.replace(/\s+/g, ' ').trim();
        return [...line].length > page.noteLength ?
          `${[...line].slice(0, page.noteLength - 1).join('')}…` : line;
      };
      const line = oneLine(text);
      const better = replacing === null ? null : oneLine(replacing);
      let until = Date.now() + page.noteShownMs;
      for (const entry of [...toast.children]) {
        const shown = entry.querySelector('.note').textContent;
        if (shown === better) {
          until = entry.until;
          page.dropNote(entry);
        } else if (shown === line) {
          page.dropNote(entry);
        }
      }
      const entry = document.createElement('div');
      entry.className = 'toast-entry';
      const note = document.createElement('p');
      note.className = 'note';
      note.textContent = line;
      const dismiss = document.createElement('button');
      dismiss.textContent = '×';
      dismiss.setAttribute('aria-label', 'Dismiss the message');
      dismiss.title = 'Dismiss the message';
      // A click leaves the focus where it was, so that no key reaches the button.
      dismiss.addEventListener('mousedown', (event) => event.preventDefault());
      dismiss.addEventListener('click', () => page.dropNote(entry));
      entry.append(note, dismiss);
      entry.until = until;
      entry.timer = setTimeout(() => page.dropNote(entry), Math.max(0, until - Date.now()));
      toast.append(entry);
      // The question of a kept dive stays until it is answered.
      const notes = () => [...toast.children].filter((shown) => !shown.dataset.question);
      while (notes().length > page.notesShown) {
        page.dropNote(notes()[0]);
      }
      toast.hidden = false;
      page.offerWholeNote(note);
    },
    // A message cut short at its third row shows whole when it is tapped or clicked, or given
    // the focus by Tab and Enter or Space pressed.
    offerWholeNote: (note) => {
      if (note.scrollHeight <= note.clientHeight) {
        return;
      }
      note.tabIndex = 0;
      note.setAttribute('role', 'button');
      note.setAttribute('aria-expanded', 'false');
      note.title = 'Show the whole message';
      const whole = () => {
        note.classList.add('whole');
        note.setAttribute('aria-expanded', 'true');
      };
      note.addEventListener('click', whole);
      note.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          whole();
        }
      });
    },
    dropNote: (entry) => {
      clearTimeout(entry.timer);
      entry.remove();
      const toast = document.getElementById('toast');
      toast.hidden = toast.children.length === 0;
    },
    notesShown: 3,
    noteLength: 200,
    noteShownMs: 10000,
    // The dive in progress, kept in the tab's session storage as it goes (sessionKey): after a
    // reload the page asks whether to go on with it, replaying it, or to start afresh. Until
    // the question is answered, the kept dive stays as it was.
    sessionKey: 'divesim-dive-in-progress',
    asking: false,
    keepInSession: (text) => {
      if (divesimPage.asking) {
        return;
      }
      try {
        if (/\n(?:page|tick|pause) /.test(text)) {
          sessionStorage.setItem(divesimPage.sessionKey, text);
        } else {
          sessionStorage.removeItem(divesimPage.sessionKey);
        }
      } catch {
        // No session storage (a private window's, or full): the dive is not kept.
      }
    },
    offerKeptDive: () => {
      const page = divesimPage;
      let text = null;
      try {
        text = sessionStorage.getItem(page.sessionKey);
      } catch {
        text = null;
      }
      if (!text) {
        return;
      }
      page.asking = true;
      const toast = document.getElementById('toast');
      const entry = document.createElement('div');
      entry.className = 'toast-entry';
      const question = document.createElement('p');
      question.className = 'note';
      question.textContent = 'Go on with the dive you were flying?';
      const answer = (label, goOn) => {
        const button = document.createElement('button');
        button.className = 'answer';
        button.textContent = label;
        button.addEventListener('mousedown', (event) => event.preventDefault());
        button.addEventListener('click', () => {
          page.asking = false;
          page.dropNote(entry);
          if (goOn) {
            page.log = { name: 'the dive you were flying', bytes: new TextEncoder().encode(text) };
          } else {
            page.keepInSession('');
          }
          page.wake();
        });
        return button;
      };
      entry.append(question, answer('Go on', true), answer('Start afresh', false));
      entry.timer = null;
      entry.dataset.question = 'yes';
      toast.prepend(entry);
      toast.hidden = false;
    },
    // Wakes the program if it sleeps; every event handler of the page ends with it.
    wake: () => {
      if (divesimPage.endSleep) {
        divesimPage.endSleep();
      }
    },
  },

  // Sleeps until divesimPage.wake() is called or `timeoutMs` (when not negative) has passed.
  // The program's only asynchronous import (ASYNCIFY_IMPORTS in CMakeLists.txt). It resumes from
  // a promise, after the event handler that woke it has returned: never inside the handler, which
  // may itself be running in the program's WebAssembly.
  divesim_sleep_until_woken__deps: ['$divesimPage'],
  divesim_sleep_until_woken: function (timeoutMs) {
    return Asyncify.handleAsync(() => new Promise((resolve) => {
      let timer;
      divesimPage.endSleep = () => {
        clearTimeout(timer);
        divesimPage.endSleep = null;
        resolve();
      };
      if (timeoutMs >= 0) {
        timer = setTimeout(divesimPage.endSleep, timeoutMs);
      }
    }));
  },

  // Ends the sleep, if the program sleeps; called from the page's event handlers.
  divesim_wake_program__deps: ['$divesimPage'],
  divesim_wake_program: function () {
    divesimPage.wake();
  },

  // Paints a rectangle of the 320 x 200 RGBA picture at `rgba` into the canvas, the columns
  // left to right - 1 and the rows top to bottom - 1.
  divesim_paint_rect__deps: ['$divesimPage'],
  divesim_paint_rect: function (rgba, left, top, right, bottom) {
    const canvas = document.getElementById('screen');
    if (!divesimPage.context) {
      divesimPage.context = canvas.getContext('2d', { alpha: false });
    }
    const picture = divesimPage.picture;
    if (!picture || picture.data.buffer !== HEAPU8.buffer || picture.data.byteOffset !== rgba) {
      const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, canvas.width * canvas.height * 4);
      divesimPage.picture = new ImageData(pixels, canvas.width, canvas.height);
    }
    divesimPage.context.putImageData(divesimPage.picture, 0, 0, left, top, right - left,
      bottom - top);
  },

  // The page around the picture in the border colour.
  divesim_paint_border: function (red, green, blue) {
    document.body.style.backgroundColor = `rgb(${red}, ${green}, ${blue})`;
  },

  // The size of the controls as a column (out[0], out[1]) and as a bar `pageWidth` wide (out[3],
  // out[4]), in whole CSS pixels; zeros while they are not shown. A column taller than the page
  // is two columns side by side, if they are lower than the page. out[2] and out[5]: the height
  // of their part that always shows, the replay area while a replay is steered (the rest, below
  // it, scrolls), 0 when there is none.
  divesim_measure_controls: function (out, pageWidth) {
    const controls = document.getElementById('controls');
    const replay = document.getElementById('replay');
    const measure = (layout, width) => {
      controls.dataset.layout = layout;
      controls.style.left = '0px';
      controls.style.top = '0px';
      controls.style.width = width;
      controls.style.height = '';
      const box = controls.getBoundingClientRect();
      let fixed = 0;
      if (!replay.hidden && box.height > 0) {
        // The area and the controls' padding above and below it.
        const padding = parseFloat(getComputedStyle(controls).paddingBottom);
        fixed = Math.ceil(replay.getBoundingClientRect().bottom - box.top + padding);
      }
      return [Math.ceil(box.width), Math.ceil(box.height), fixed];
    };
    controls.dataset.columns = '1';
    let beside = measure('beside', '');
    if (beside[1] > window.innerHeight) {
      controls.dataset.columns = '2';
      const two = measure('beside', '');
      if (two[1] <= window.innerHeight) {
        beside = two;
      } else {
        controls.dataset.columns = '1';
      }
    }
    const below = measure('below', `${pageWidth}px`);
    HEAP32.set([...beside, ...below], out >> 2);
  },

  // The CSS boxes of the canvas (and of the message in its place) and of the controls, in CSS
  // pixels of the page.
  divesim_place_page: function (x, y, width, height, beside, controlsX, controlsY,
    controlsWidth, controlsHeight) {
    for (const id of ['screen', 'message']) {
      const style = document.getElementById(id).style;
      style.left = `${x}px`;
      style.top = `${y}px`;
      style.width = `${width}px`;
      style.height = `${height}px`;
    }
    const controls = document.getElementById('controls');
    controls.dataset.layout = beside ? 'beside' : 'below';
    controls.style.left = `${controlsX}px`;
    controls.style.top = `${controlsY}px`;
    controls.style.width = `${controlsWidth}px`;
    // A bar cut short scrolls.
    controls.style.height = `${controlsHeight}px`;
  },

  // The replay area while a replay is steered: its note, the captions of the hold (or the end's
  // words) in their own area beside or below the picture, and the timeline over the log's ticks
  // with the captions marked. Moving the timeline asks the program for a jump, which it takes at
  // its next wake (divesim_take_replay_jump): the last one asked, while it runs on unseen.
  divesim_show_replay__deps: ['$divesimPage'],
  divesim_show_replay: function (shown, note, band, position, lastPosition, captionTicks) {
    const area = document.getElementById('replay');
    const timeline = document.getElementById('replay-timeline');
    if (!divesimPage.replayInstalled) {
      divesimPage.replayInstalled = true;
      divesimPage.replayJump = -1;
      timeline.addEventListener('input', () => {
        divesimPage.replayJump = Number(timeline.value);
        divesimPage.wake();
      });
    }
    area.hidden = shown === 0;
    document.getElementById('replay-note').textContent = UTF8ToString(note);
    const lines = UTF8ToString(band);
    const caption = document.getElementById('replay-caption');
    if (caption.textContent !== lines) {
      caption.textContent = lines;
      // A new caption shows from its first line, however far the last one was scrolled.
      caption.scrollTop = 0;
    }
    caption.classList.toggle('empty', lines === '');
    const ticks = UTF8ToString(captionTicks);
    if (timeline.dataset.ticks !== ticks || Number(timeline.max) !== lastPosition) {
      timeline.dataset.ticks = ticks;
      timeline.max = String(lastPosition);
      const marks = document.getElementById('replay-marks');
      marks.replaceChildren(...(ticks === '' ? [] : ticks.split(',')).map((tick) => {
        const option = document.createElement('option');
        option.value = tick;
        return option;
      }));
    }
    timeline.value = String(position);
    timeline.setAttribute('aria-valuetext', `tick ${position} of ${lastPosition}`);
  },

  // The jump the timeline asked for since the last call, or -1.
  divesim_take_replay_jump__deps: ['$divesimPage'],
  divesim_take_replay_jump: function () {
    const jump = divesimPage.replayInstalled ? divesimPage.replayJump : -1;
    divesimPage.replayJump = -1;
    return jump;
  },

  // The page's message; hidden when empty.
  divesim_show_note__deps: ['$divesimPage'],
  divesim_show_note: function (text) {
    divesimPage.showNote(UTF8ToString(text));
  },

  divesim_drop_note__deps: ['$divesimPage'],
  divesim_drop_note: function (text) {
    const said = UTF8ToString(text);
    for (const entry of [...document.getElementById('toast').children]) {
      if (entry.querySelector('.note').textContent === said) {
        divesimPage.dropNote(entry);
      }
    }
  },

  // The live region's text, said now: the spoken screen (spoken_screen.cpp) decides when, so
  // that the region never floods.
  divesim_say: function (text) {
    document.getElementById('spoken').textContent = UTF8ToString(text);
  },

  // A control has the focus when Tab gave it (a click leaves the focus where it was); Escape, or
  // a click or tap on the picture, gives the keys back to the dive. Answers 0 when no control has
  // the focus, 1 for one of the page's controls, 2 for one inside a dialog and 3 for a slider
  // (the replay's timeline).
  divesim_control_has_focus: function () {
    const focused = document.activeElement;
    if (!focused || focused === document.body || focused.id === 'screen') {
      return 0;
    }
    if (focused.closest('dialog')) {
      return 2;
    }
    return focused.type === 'range' ? 3 : 1;
  },
  divesim_release_focus: function () {
    const dialog = document.activeElement.closest('dialog');
    if (dialog) {
      // Closing puts the focus back on the control that opened the dialog; the keys go back to
      // the dive all the same.
      dialog.close();
    }
    if (document.activeElement) {
      document.activeElement.blur();
    }
  },
  divesim_install_focus_handling: function () {
    document.getElementById('screen').addEventListener('pointerdown', () => {
      if (document.activeElement && document.activeElement !== document.body) {
        document.activeElement.blur();
      }
    });
  },

  // The Lessons control: a dialog listing the site's prepared dives (lessons/index.json, made at
  // build time), read when it first opens; each is a link that opens the page replaying it,
  // index.html?replay=lessons/NAME.keys, and so a link for a course page too.
  // Only the site, served by a web server, has lessons beside its page: the one-file page, and
  // any page opened from a file, offer none.
  divesim_install_lessons: function () {
    if (!window.divesimSiteHasLessons || location.protocol === 'file:') {
      document.getElementById('lessons-button').hidden = true;
      return;
    }
    const dialog = document.getElementById('lessons');
    const list = document.getElementById('lesson-list');
    const index = 'lessons/index.json';
    const show = (lessons) => {
      list.textContent = '';
      for (const lesson of lessons) {
        const item = document.createElement('li');
        const link = document.createElement('a');
        link.href = `index.html?replay=lessons/${encodeURIComponent(lesson.name)}.keys`;
        link.textContent = lesson.title;
        const about = document.createElement('p');
        about.textContent = lesson.description;
        item.append(link, about);
        list.append(item);
      }
      list.dataset.loaded = 'yes';
    };
    // The focus goes to the first lesson (to Close while there is none), and Tab and Shift+Tab
    // go round the dialog's links and button, never out of it.
    const focusFirst = () => {
      const first = list.querySelector('a') ?? document.getElementById('lessons-close');
      if (dialog.open) {
        first.focus();
      }
    };
    dialog.addEventListener('keydown', (event) => {
      if (event.key !== 'Tab') {
        return;
      }
      const stops = [...dialog.querySelectorAll('a[href], button')];
      const at = stops.indexOf(document.activeElement);
      const next = event.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) :
        (at < 0 || at === stops.length - 1 ? 0 : at + 1);
      event.preventDefault();
      stops[next].focus();
    });
    document.getElementById('lessons-button').addEventListener('click', () => {
      dialog.showModal();
      if (list.dataset.loaded === 'yes') {
        focusFirst();
        return;
      }
      list.textContent = 'Loading the lessons…';
      focusFirst();
      fetch(index).then((response) => {
        if (!response.ok) {
          throw new Error(`the server answered ${response.status} ${response.statusText}`.trim());
        }
        return response.json();
      }).then((lessons) => {
        show(lessons);
        focusFirst();
      }, (error) => {
        list.textContent = `There are no lessons here: ${index} could not be loaded (${error.message}).`;
      });
    });
    document.getElementById('lessons-close').addEventListener('click', () => dialog.close());
    // However the list is closed (Escape, its button), the keys are the dive's again.
    dialog.addEventListener('close', () => {
      if (document.activeElement) {
        document.activeElement.blur();
      }
    });
  },

  // The Compare with… dialog: the dive that Plot draws beside the dive so far, one of the site's
  // lessons (lessons/index.json; the lesson's partner first, when the dive names one) or a saved
  // log (a file chooser, as Load has). The log chosen is handed to the program as a loaded file
  // is, marked as one to compare (divesim_waiting_log_compares), and the program says what it made
  // of it. No comparison is the program's own control; it closes the dialog here.
  divesim_install_compare__deps: ['$divesimPage'],
  divesim_install_compare: function (largestSize) {
    const dialog = document.getElementById('compare-dialog');
    const list = document.getElementById('compare-list');
    const input = document.getElementById('compare-file');
    const hasLessons = window.divesimSiteHasLessons && location.protocol !== 'file:';
    const page = divesimPage;
    const hand = (name, bytes) => {
      page.log = { name, bytes: bytes.byteLength > largestSize ? null : new Uint8Array(bytes),
        compare: true };
      page.wake();
    };
    const fetchLesson = (name) => {
      const path = `lessons/${name}.keys`;
      fetch(path, { credentials: 'same-origin' }).then((response) => {
        if (!response.ok) {
          throw new Error(`the server answered ${response.status} ${response.statusText}`.trim());
        }
        return response.arrayBuffer();
      }).then((buffer) => hand(`${name}.keys`, buffer),
        (error) => page.showNote(`${path} cannot be compared: ${error.message}.`));
    };
    const choice = (text, name) => {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.textContent = text;
      button.addEventListener('click', () => {
        dialog.close();
        fetchLesson(name);
      });
      item.append(button);
      return item;
    };
    page.lessonsToCompare = null;
    const show = (partner) => {
      list.textContent = '';
      const lessons = page.lessonsToCompare ?? [];
      if (partner !== '') {
        const found = lessons.find((lesson) => lesson.name === partner);
        list.append(choice(`${found ? found.title : partner} (this lesson's partner)`, partner));
      }
      for (const lesson of lessons) {
        if (lesson.name !== partner) {
          list.append(choice(lesson.title, lesson.name));
        }
      }
      const first = list.querySelector('button') ?? document.getElementById('compare-file-button');
      if (dialog.open) {
        first.focus();
      }
    };
    page.showCompare = (partner) => {
      if (!dialog.open) {
        dialog.showModal();
      }
      if (!hasLessons || page.lessonsToCompare !== null) {
        show(hasLessons ? partner : '');
        return;
      }
      list.textContent = 'Loading the lessons…';
      document.getElementById('compare-file-button').focus();
      fetch('lessons/index.json').then((response) => {
        if (!response.ok) {
          throw new Error(`the server answered ${response.status} ${response.statusText}`.trim());
        }
        return response.json();
      }).then((lessons) => {
        page.lessonsToCompare = lessons;
        show(partner);
      }, (error) => {
        list.textContent = `No lessons to compare with: lessons/index.json could not be loaded (${error.message}).`;
      });
    };
    // Tab and Shift+Tab go round the dialog's buttons, never out of it.
    dialog.addEventListener('keydown', (event) => {
      if (event.key !== 'Tab') {
        return;
      }
      const stops = [...dialog.querySelectorAll('button')];
      const at = stops.indexOf(document.activeElement);
      const next = event.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) :
        (at < 0 || at === stops.length - 1 ? 0 : at + 1);
      event.preventDefault();
      stops[next].focus();
    });
    document.getElementById('compare-file-button').addEventListener('click', () => input.click());
    input.addEventListener('change', () => {
      const file = input.files[0];
      input.value = '';
      dialog.close();
      if (!file) {
        return;
      }
      if (file.size > largestSize) {
        page.log = { name: file.name, bytes: null, compare: true };
        page.wake();
        return;
      }
      file.arrayBuffer().then((buffer) => hand(file.name, buffer));
    });
    document.getElementById('compare-none').addEventListener('click', () => dialog.close());
    document.getElementById('compare-close').addEventListener('click', () => dialog.close());
    // However it is closed (Escape, its buttons), the keys are the dive's again.
    dialog.addEventListener('close', () => {
      if (document.activeElement) {
        document.activeElement.blur();
      }
    });
  },

  // Opens the Compare with… dialog; `partner` is the name of the lesson that the dive so far names
  // as its partner, '' when it names none.
  divesim_show_compare__deps: ['$divesimPage'],
  divesim_show_compare: function (partner) {
    divesimPage.showCompare(UTF8ToString(partner));
  },

  // 1 when the log file waiting to be taken was chosen to compare with, 0 when it is to replay.
  divesim_waiting_log_compares__deps: ['$divesimPage'],
  divesim_waiting_log_compares: function () {
    return divesimPage.log && divesimPage.log.compare ? 1 : 0;
  },

  // The Units control, a toggle kept for the visit (sessionStorage), and the Report dialog: the
  // table of the report's Markdown, which Copy puts on the clipboard as Markdown.
  divesim_install_report__deps: ['$divesimPage'],
  divesim_install_report: function () {
    const units = document.getElementById('units');
    const key = 'divesim-units';
    const stored = (() => {
      try {
        return sessionStorage.getItem(key);
      } catch {
        return null;  // storage refused: the control still works for this page
      }
    })();
    units.setAttribute('aria-pressed', stored === 'metric' ? 'true' : 'false');
    units.addEventListener('click', () => {
      const metric = units.getAttribute('aria-pressed') !== 'true';
      units.setAttribute('aria-pressed', metric ? 'true' : 'false');
      try {
        sessionStorage.setItem(key, metric ? 'metric' : 'feet');
      } catch {
        // kept for this page only
      }
      divesimPage.showNote(metric ? 'Data, Plot and Report now give metres and bar.' :
        'Data, Plot and Report now give feet and atmospheres, as on the screen.');
    });
    const dialog = document.getElementById('report-dialog');
    document.getElementById('report-copy').addEventListener('click', () => {
      const text = document.getElementById('report-markdown').textContent;
      const refused = () => divesimPage.showNote('The browser did not let the page copy the ' +
        'report: open "As Markdown", select it and copy it.');
      if (!navigator.clipboard) {
        refused();
        return;
      }
      navigator.clipboard.writeText(text).then(
        () => divesimPage.showNote('The report is copied, as a Markdown table.'), refused);
    });
    document.getElementById('report-close').addEventListener('click', () => dialog.close());
    // However it is closed (Escape, its button), the keys are the dive's again.
    dialog.addEventListener('close', () => {
      if (document.activeElement) {
        document.activeElement.blur();
      }
    });
  },

  // 1 when the Units control asks for metres and bar, 0 for feet and atmospheres.
  divesim_metric_units: function () {
    return document.getElementById('units').getAttribute('aria-pressed') === 'true' ? 1 : 0;
  },

  // Shows the report, Markdown text: its heading as the dialog's, its table as a table, and the
  // text itself to copy.
  divesim_show_report: function (markdown) {
    const text = UTF8ToString(markdown);
    const lines = text.split('\n').filter((line) => line !== '');
    // The cells of a table row, split at the bars no backslash escapes, the escapes undone.
    const cells = (line) => {
      const found = [];
      let cell = '';
      const inner = line.slice(2, -2);
      for (let i = 0; i < inner.length; ++i) {
        if (inner[i] === '\\' && i + 1 < inner.length) {
          cell += inner[++i];
        } else if (inner.startsWith(' | ', i)) {
          found.push(cell);
          cell = '';
          i += 2;
        } else {
          cell += inner[i];
        }
      }
      found.push(cell);
      return found;
    };
    document.getElementById('report-title').textContent =
      lines.length > 0 ? lines[0].replace(/^# /, '') : 'Key moments';
    const table = document.createElement('table');
    const rows = lines.filter((line) => line.startsWith('| '));
    rows.forEach((line, index) => {
      const row = document.createElement('tr');
      cells(line).forEach((content, column) => {
        const cell = document.createElement(index === 0 ? 'th' : 'td');
        if (index === 0) {
          cell.scope = 'col';
        } else if (column === 1 || column === 2) {
          cell.className = 'number';
        }
        cell.textContent = content;
        row.append(cell);
      });
      (index === 0 ? table.createTHead() : table.tBodies[0] || table.createTBody()).append(row);
    });
    document.getElementById('report-table').replaceChildren(table);
    document.getElementById('report-markdown').textContent = text;
    const dialog = document.getElementById('report-dialog');
    if (!dialog.open) {
      dialog.showModal();
    }
  },

  // Whether the page offers to save, load and share dives.
  divesim_offer_kept_dives: function (offered) {
    document.body.dataset.keeps = offered ? 'yes' : 'no';
  },

  // Offers `size` bytes at `text` as a file of that MIME type to download.
  divesim_download_text__deps: ['$divesimPage'],
  divesim_download_text: function (text, size, fileName, type) {
    divesimPage.offerBlob(new Blob([HEAPU8.slice(text, text + size)], { type: UTF8ToString(type) }),
      UTF8ToString(fileName));
  },

  // Offers a file of that MIME type written in pieces: `nextPiece`, a function of the program,
  // hands one piece over (divesim_add_download_piece) and answers 1 while more follow, 0 after
  // the last, -1 when the file is given up. One piece a task, each task posted through a
  // MessageChannel, so that the page answers its events and paints between them; the pieces
  // are kept here, and become one Blob once the last has come. A new file ends the one before.
  divesim_download_in_pieces__deps: ['$divesimPage', '$getWasmTableEntry'],
  divesim_download_in_pieces: function (nextPiece, fileName, type) {
    const file = { parts: [], name: UTF8ToString(fileName), type: UTF8ToString(type) };
    divesimPage.pieces = file;
    const next = getWasmTableEntry(nextPiece);
    const tasks = new MessageChannel();
    tasks.port1.onmessage = () => {
      if (divesimPage.pieces !== file) {
        tasks.port1.close();
        return;
      }
      const more = next();
      if (more === 1) {
        tasks.port2.postMessage(null);
        return;
      }
      tasks.port1.close();
      divesimPage.pieces = null;
      if (more === 0) {
        divesimPage.offerBlob(new Blob(file.parts, { type: file.type }), file.name);
      }
    };
    tasks.port2.postMessage(null);
  },

  // Keeps a copy of the `size` bytes at `bytes` as the next piece of the file in progress.
  divesim_add_download_piece__deps: ['$divesimPage'],
  divesim_add_download_piece: function (bytes, size) {
    if (divesimPage.pieces) {
      divesimPage.pieces.parts.push(HEAPU8.slice(bytes, bytes + size));
    }
  },

  // Makes the page's address end in '#' and `fragment` without loading it again, its query
  // without the names in `leftOut` (one a line), and copies the address to the clipboard where
  // the browser lets the page; shows `note`, or `copiedNote` once the clipboard has it.
  divesim_share_address__deps: ['$divesimPage'],
  divesim_share_address: function (fragment, leftOut, note, copiedNote) {
    const shared = new URL(location.href);
    const names = UTF8ToString(leftOut).split('\n').filter((name) => name !== '');
    if (names.length > 0) {
      const query = new URLSearchParams(shared.search);
      for (const name of names) {
        query.delete(name);
      }
      shared.search = query.toString();
    }
    shared.hash = UTF8ToString(fragment);
    const address = shared.href;
    history.replaceState(null, '', address);
    const first = UTF8ToString(note);
    const copied = UTF8ToString(copiedNote);
    divesimPage.showNote(first);
    if (navigator.clipboard) {
      navigator.clipboard.writeText(address).then(() => divesimPage.showNote(copied, first),
        () => {});
    }
  },

  // The bytes of the page's address after '#', in UTF-8: their count, then the bytes themselves.
  divesim_address_fragment_size: function () {
    return lengthBytesUTF8(location.hash.slice(1));
  },
  divesim_copy_address_fragment: function (out, capacity) {
    stringToUTF8(location.hash.slice(1), out, capacity);
  },

  // Log files the user chooses with the Load button or drops on the page are read whole and kept
  // for the program, which is woken to take them; so is a change of the page's address.
  divesim_install_log_loading__deps: ['$divesimPage'],
  divesim_install_log_loading: function (largestSize) {
    const input = document.getElementById('log-file');
    const take = (file) => {
      if (!file) {
        return;
      }
      if (file.size > largestSize) {
        divesimPage.log = { name: file.name, bytes: null };
        divesimPage.wake();
        return;
      }
      file.arrayBuffer().then((buffer) => {
        divesimPage.log = { name: file.name, bytes: new Uint8Array(buffer) };
        divesimPage.wake();
      });
    };
    document.getElementById('load').addEventListener('click', () => input.click());
    input.addEventListener('change', () => {
      take(input.files[0]);
      input.value = '';
    });
    window.addEventListener('dragover', (event) => {
      if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }
    });
    window.addEventListener('drop', (event) => {
      if (event.dataTransfer && event.dataTransfer.files.length > 0) {
        event.preventDefault();
        take(event.dataTransfer.files[0]);
      }
    });
    // A link to a dive put into the address of the open page replays it as opening it would (the
    // page's own Share changes the address without this event).
    window.addEventListener('hashchange', () => {
      divesimPage.newAddress = true;
      divesimPage.wake();
    });
    divesimPage.offerKeptDive();
    // A click on a control leaves the focus where it was, so that no key reaches a button.
    for (const button of document.querySelectorAll('#controls button')) {
      button.addEventListener('mousedown', (event) => event.preventDefault());
    }
  },

  // Fetches the key log at `path` (the query's ?replay=PATH) from the page's own site and hands
  // it to the program as a loaded file; a path of another site is refused, and a log that cannot
  // be fetched is said.
  divesim_fetch_key_log__deps: ['$divesimPage'],
  divesim_fetch_key_log: function (pathText, largestSize) {
    const path = UTF8ToString(pathText);
    const said = (text) => divesimPage.showNote(text);
    let address = null;
    try {
      address = new URL(path, location.href);
    } catch {
      address = null;
    }
    // Relative to the page, on its own origin: no scheme, no host of its own.
    const relative = path !== '' && !/^[A-Za-z][A-Za-z0-9+.-]*:/.test(path) &&
      !path.startsWith('//') && !path.startsWith('\\');
    if (!address || !relative || address.origin !== location.origin) {
      said(`?replay=${path} is refused: a page replays key logs of its own site, by a path such ` +
        'as lessons/deco.keys.');
      return;
    }
    if (location.protocol === 'file:') {
      said(`?replay=${path} needs the dive computer on a web server: a page opened from a file ` +
        'cannot read other files. Load replays a key log from this computer.');
      return;
    }
    const name = path.split('/').pop() || path;
    fetch(address, { credentials: 'same-origin' }).then((response) => {
      if (!response.ok) {
        throw new Error(`the server answered ${response.status} ${response.statusText}`.trim());
      }
      return response.arrayBuffer();
    }).then((buffer) => {
      divesimPage.log = { name, bytes: buffer.byteLength > largestSize ? null :
        new Uint8Array(buffer) };
      divesimPage.wake();
    }, (error) => said(`${path} cannot be replayed: ${error.message}.`));
  },

  divesim_keep_dive_in_session__deps: ['$divesimPage'],
  divesim_keep_dive_in_session: function (text) {
    divesimPage.keepInSession(UTF8ToString(text));
  },

  // Whether the page's address has changed since the last call.
  divesim_take_new_address__deps: ['$divesimPage'],
  divesim_take_new_address: function () {
    const changed = divesimPage.newAddress;
    divesimPage.newAddress = false;
    return changed ? 1 : 0;
  },

  // The size of the log file waiting to be taken, -1 when there is none, -2 when it is too large.
  divesim_waiting_log_size__deps: ['$divesimPage'],
  divesim_waiting_log_size: function () {
    const log = divesimPage.log;
    if (!log) {
      return -1;
    }
    return log.bytes ? log.bytes.length : -2;
  },

  // Takes the waiting log file: its bytes into `bytes` (divesim_waiting_log_size of them, when it
  // has any) and its name, in UTF-8, into `name`.
  divesim_take_waiting_log__deps: ['$divesimPage'],
  divesim_take_waiting_log: function (bytes, name, nameCapacity) {
    const log = divesimPage.log;
    divesimPage.log = null;
    if (log.bytes) {
      HEAPU8.set(log.bytes, bytes);
    }
    stringToUTF8(log.name, name, nameCapacity);
  },

  // The Caption dialog: opened headed by `heading` with an empty text and the focus in it; Enter
  // (without Shift) or Keep hands the text to the program (the click of Keep is the front's),
  // whose answer closes the dialog or says what is wrong in it; Cancel and Escape close it.
  divesim_ask_caption: function (heading) {
    const dialog = document.getElementById('caption-dialog');
    const text = document.getElementById('caption-text');
    if (!dialog.dataset.installed) {
      dialog.dataset.installed = 'yes';
      document.getElementById('caption-form').addEventListener('submit', (event) => {
        event.preventDefault();
      });
      text.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && !event.shiftKey) {
          event.preventDefault();
          document.getElementById('caption-keep').click();
        }
      });
      document.getElementById('caption-cancel').addEventListener('click', () => dialog.close());
      // However it is closed, the keys are the dive's again.
      dialog.addEventListener('close', () => {
        if (document.activeElement) {
          document.activeElement.blur();
        }
      });
    }
    document.getElementById('caption-title').textContent = UTF8ToString(heading);
    document.getElementById('caption-fault').textContent = '';
    text.value = '';
    dialog.showModal();
    text.focus();
  },
  // The caption's text as written, its line breaks and runs of blanks one space each.
  divesim_caption_text_size: function () {
    const text = document.getElementById('caption-text').value.replace(/\s+/g, ' ').trim();
    return lengthBytesUTF8(text);
  },
  divesim_copy_caption_text: function (out, capacity) {
    const text = document.getElementById('caption-text').value.replace(/\s+/g, ' ').trim();
    stringToUTF8(text, out, capacity);
  },
  // The program's answer to Keep: '' closes the dialog, anything else is said in it.
  divesim_answer_caption: function (fault) {
    const what = UTF8ToString(fault);
    if (what === '') {
      document.getElementById('caption-dialog').close();
      return;
    }
    document.getElementById('caption-fault').textContent = what;
    document.getElementById('caption-text').focus();
  },

  divesim_page_width: function () {
    return window.innerWidth;
  },
  divesim_page_height: function () {
    return window.innerHeight;
  },

  divesim_toggle_full_screen: function () {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  },

  // Which of the page's states shows: 0 the picture, 1 the computer turned off (with the button
  // that turns it on again), 2 the fatal error. `text` is the message of states 1 and 2.
  divesim_show_page_state: function (state, text) {
    document.getElementById('screen').hidden = state !== 0;
    document.getElementById('message').hidden = state === 0;
    document.getElementById('message-text').textContent = UTF8ToString(text);
    document.getElementById('turn-on').hidden = state !== 1;
    document.body.dataset.state = ['running', 'off', 'failed'][state];
    if (state === 1) {
      document.body.style.backgroundColor = 'rgb(0, 0, 0)';
    }
  },
});
