// The writing statistics page's data: the daily rows, the writing settings, the manuscript's growth,
// the stream shown (kept in the project) and the hours of the day chosen in the calendar. Every
// failed command is shown behind what the page was doing; what did load stays shown.
import {
	getAllDailyStats,
	getHourlyBreakdown,
	getManuscriptWordHistory,
	getProjectSetting,
	getWritingSettings,
	setProjectSetting,
	updateWritingSettings
} from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import {
	dayRow,
	hourRow,
	storedMetric,
	type DayRow,
	type HourRow,
	type Metric
} from '$lib/stats/figures';

export class WritingStats {
	rows = $state.raw<DayRow[]>([]);
	dailyGoal = $state(1000);
	sessionGap = $state(30);
	history = $state.raw<[string, number][]>([]);
	metric = $state<Metric>('net');
	loading = $state(true);
	/** The moment the figures count "today" from: the end of the last load. Replaced whole, never
	 *  changed in place. */
	// eslint-disable-next-line svelte/prefer-svelte-reactivity
	now = $state.raw(new Date());
	/** The day whose hours are shown, as YYYY-MM-DD. */
	chosen = $state<string | null>(null);
	hours = $state.raw<HourRow[]>([]);
	hoursLoading = $state(false);

	/** Loads everything the page shows; a failure keeps what loaded before it and shows why. */
	async load(): Promise<void> {
		this.loading = true;
		try {
			this.rows = (await getAllDailyStats()).map(dayRow);
			const settings = await getWritingSettings();
			this.dailyGoal = Number(settings.daily_goal ?? 1000);
			this.sessionGap = Number(settings.session_gap_minutes ?? 30);
			this.history = await getManuscriptWordHistory();
			this.metric = storedMetric(await getProjectSetting('stats_metric')) ?? this.metric;
		} catch (err) {
			showCommandError(err, 'Could not load the writing stats');
		}
		// eslint-disable-next-line svelte/prefer-svelte-reactivity
		this.now = new Date();
		this.loading = false;
	}

	/** Shows the stream and keeps it in the project. */
	async setMetric(metric: Metric): Promise<void> {
		this.metric = metric;
		try {
			await setProjectSetting('stats_metric', metric);
		} catch (err) {
			showCommandError(err, 'Could not save the stats stream');
		}
	}

	/** Stores the daily goal and the session gap as they stand. */
	async saveSettings(): Promise<void> {
		try {
			await updateWritingSettings(Number(this.dailyGoal), Number(this.sessionGap));
		} catch (err) {
			showCommandError(err, 'Could not save the writing settings');
		}
	}

	/** Opens the day's hours, or closes them when the day is already open. An answer that comes
	 *  back after another day was chosen is dropped. */
	async toggleDay(date: string): Promise<void> {
		if (this.chosen === date) {
			this.chosen = null;
			return;
		}
		this.chosen = date;
		this.hours = [];
		this.hoursLoading = true;
		let list: HourRow[] = [];
		try {
			list = (await getHourlyBreakdown(date)).map(hourRow);
		} catch (err) {
			showCommandError(err, 'Could not load the hours of the day');
		}
		if (this.chosen === date) {
			this.hours = list;
			this.hoursLoading = false;
		}
	}

	closeDay(): void {
		this.chosen = null;
	}
}
