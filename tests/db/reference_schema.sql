-- The project file's tables as a newly created project holds them, written out independently of
-- the code: the columns in their order with their exact declarations, the indexes and the foreign
-- keys. Tests build a database from this script with the sqlite3 tool and compare it with a project
-- created by the application.

CREATE TABLE chapters (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL,
  content BLOB NOT NULL DEFAULT x'',
  sort_order INTEGER NOT NULL,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  deleted INTEGER NOT NULL DEFAULT 0,
  subtitle TEXT NOT NULL DEFAULT '',
  chapter_image_id INTEGER,
  status TEXT NOT NULL DEFAULT 'Outline',
  synopsis TEXT NOT NULL DEFAULT '',
  word_count_target INTEGER,
  exclude_from_numbering INTEGER NOT NULL DEFAULT 0,
  use_title_as_number INTEGER NOT NULL DEFAULT 0,
  version_of INTEGER,
  version_label TEXT,
  version_seq INTEGER,
  book_id INTEGER
);
CREATE INDEX idx_chapters_version_of ON chapters(version_of);
CREATE INDEX idx_chapters_book ON chapters(book_id);

CREATE TABLE books (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  chapter_id INTEGER NOT NULL,
  note_text TEXT NOT NULL DEFAULT '',
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX idx_comments_chapter ON comments(chapter_id);

CREATE TABLE chapter_planning_notes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  chapter_id INTEGER NOT NULL REFERENCES chapters(id) ON DELETE CASCADE,
  title TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  status TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_chapter_planning_notes_chapter ON chapter_planning_notes(chapter_id);

CREATE TABLE writing_activity (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  timestamp TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
  chapter_id INTEGER,
  chapter_words INTEGER NOT NULL DEFAULT 0,
  manuscript_words INTEGER NOT NULL DEFAULT 0,
  words_delta INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_writing_activity_ts ON writing_activity(timestamp);

CREATE TABLE daily_stats (
  date TEXT PRIMARY KEY,
  words_added INTEGER NOT NULL DEFAULT 0,
  words_deleted INTEGER NOT NULL DEFAULT 0,
  net_words INTEGER NOT NULL DEFAULT 0,
  active_minutes INTEGER NOT NULL DEFAULT 0,
  chapters_touched TEXT NOT NULL DEFAULT '[]',
  words_typed INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE writing_settings (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  daily_goal INTEGER NOT NULL DEFAULT 1000,
  session_gap_minutes INTEGER NOT NULL DEFAULT 30,
  backup_interval_minutes INTEGER NOT NULL DEFAULT 60,
  last_backup_at TEXT NOT NULL DEFAULT ''
);

CREATE TABLE sprints (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created_at INTEGER NOT NULL,
  started_at INTEGER,
  completed_at INTEGER,
  target_minutes INTEGER NOT NULL,
  target_words INTEGER,
  actual_seconds INTEGER NOT NULL DEFAULT 0,
  paused_seconds INTEGER NOT NULL DEFAULT 0,
  words_written INTEGER NOT NULL DEFAULT 0,
  pace_samples TEXT NOT NULL DEFAULT '{}',
  chapter_breakdown TEXT NOT NULL DEFAULT '[]',
  status TEXT NOT NULL DEFAULT 'pending'
);
CREATE INDEX idx_sprints_created ON sprints(created_at DESC);

CREATE TABLE project_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL DEFAULT ''
);

CREATE TABLE custom_words (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  word TEXT NOT NULL UNIQUE,
  source TEXT NOT NULL DEFAULT 'user'
);

CREATE TABLE ignored_words (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  word TEXT NOT NULL UNIQUE
);

CREATE TABLE image_blobs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  data BLOB NOT NULL,
  mime TEXT NOT NULL,
  width INTEGER,
  height INTEGER,
  byte_size INTEGER NOT NULL,
  hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  preview_data BLOB,
  preview_mime TEXT
);
CREATE INDEX idx_image_blobs_hash ON image_blobs(hash);

CREATE TABLE entities (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  description TEXT DEFAULT '',
  color TEXT DEFAULT '',
  visible INTEGER NOT NULL DEFAULT 1,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  subtitle TEXT NOT NULL DEFAULT '',
  primary_photo_id INTEGER,
  sort_order INTEGER NOT NULL DEFAULT 0,
  age TEXT NOT NULL DEFAULT '',
  custom_fields TEXT NOT NULL DEFAULT '{}'
);

CREATE TABLE aliases (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
  alias TEXT NOT NULL
);
CREATE INDEX idx_aliases_entity ON aliases(entity_id);

CREATE TABLE entity_fields (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
  field_name TEXT NOT NULL,
  field_value TEXT DEFAULT ''
);

CREATE TABLE entity_notes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
  chapter_id INTEGER,
  y_start BLOB NOT NULL,
  y_end BLOB NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX idx_entity_notes_entity ON entity_notes(entity_id);

CREATE TABLE entity_free_notes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
  text TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  title TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_entity_free_notes_entity ON entity_free_notes(entity_id);

CREATE TABLE entity_photos (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
  image_id INTEGER NOT NULL,
  caption TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX idx_entity_photos_entity ON entity_photos(entity_id);

CREATE TABLE state_markers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
  chapter_id INTEGER NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX idx_state_markers_entity ON state_markers(entity_id);
CREATE INDEX idx_state_markers_chapter ON state_markers(chapter_id);

CREATE TABLE state_marker_values (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  marker_id INTEGER NOT NULL REFERENCES state_markers(id) ON DELETE CASCADE,
  value_type TEXT NOT NULL DEFAULT 'fact',
  fact_key TEXT NOT NULL DEFAULT '',
  fact_value TEXT NOT NULL DEFAULT '',
  ref_entity_id INTEGER REFERENCES entities(id) ON DELETE SET NULL,
  ref_active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX idx_state_marker_values_marker ON state_marker_values(marker_id);

CREATE TABLE time_section_order (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  chapter_id INTEGER NOT NULL,
  section_index INTEGER NOT NULL DEFAULT 0,
  label TEXT NOT NULL DEFAULT '',
  story_order INTEGER NOT NULL DEFAULT 0,
  UNIQUE(chapter_id, section_index)
);

CREATE TABLE kanban_columns (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE kanban_cards (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  column_id INTEGER NOT NULL REFERENCES kanban_columns(id) ON DELETE CASCADE,
  title TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  status TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_kanban_cards_column ON kanban_cards(column_id);

CREATE TABLE flowcharts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL DEFAULT 'Untitled',
  data TEXT NOT NULL DEFAULT '{"nodes":[],"edges":[],"viewport":{"x":0,"y":0,"zoom":1}}',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE family_trees (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL DEFAULT 'Untitled',
  data TEXT NOT NULL DEFAULT '{"nodes":[],"edges":[],"viewport":{"x":0,"y":0,"zoom":1}}',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE format_profiles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  target_type TEXT NOT NULL DEFAULT 'print',
  trim_width_in REAL NOT NULL DEFAULT 6.0,
  trim_height_in REAL NOT NULL DEFAULT 9.0,
  margin_top_in REAL NOT NULL DEFAULT 0.875,
  margin_bottom_in REAL NOT NULL DEFAULT 0.875,
  margin_outside_in REAL NOT NULL DEFAULT 0.625,
  margin_inside_in REAL NOT NULL DEFAULT 0.875,
  font_body TEXT NOT NULL DEFAULT 'Liberation Serif',
  font_size_pt REAL NOT NULL DEFAULT 11.0,
  line_spacing REAL NOT NULL DEFAULT 1.4,
  sort_order INTEGER NOT NULL DEFAULT 0,
  chapter_headings_json TEXT NOT NULL DEFAULT '{}',
  paragraph_json TEXT NOT NULL DEFAULT '{}',
  headings_json TEXT NOT NULL DEFAULT '{}',
  breaks_json TEXT NOT NULL DEFAULT '{}',
  print_layout_json TEXT NOT NULL DEFAULT '{}',
  typography_json TEXT NOT NULL DEFAULT '{}',
  header_footer_json TEXT NOT NULL DEFAULT '{}',
  trim_json TEXT NOT NULL DEFAULT '{}',
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  book_id INTEGER
);
CREATE INDEX idx_format_profiles_book ON format_profiles(book_id);

CREATE TABLE format_pages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  page_role TEXT NOT NULL DEFAULT 'custom',
  title TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL DEFAULT '',
  position TEXT NOT NULL DEFAULT 'front',
  sort_order INTEGER NOT NULL DEFAULT 0,
  include_in TEXT NOT NULL DEFAULT 'both',
  vertical_align TEXT NOT NULL DEFAULT 'top',
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  ebook_metadata_tag TEXT NOT NULL DEFAULT '',
  book_id INTEGER
);
CREATE INDEX idx_format_pages_book ON format_pages(book_id);

CREATE TABLE format_page_exclusions (
  page_id INTEGER NOT NULL REFERENCES format_pages(id) ON DELETE CASCADE,
  profile_id INTEGER NOT NULL REFERENCES format_profiles(id) ON DELETE CASCADE,
  PRIMARY KEY (page_id, profile_id)
);
CREATE INDEX idx_format_page_exclusions_profile ON format_page_exclusions(profile_id);
