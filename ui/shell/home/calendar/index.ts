// What the home page loads on its first display: the events of a year and the lunar day names.
export { createMarketingCalendarEvents, domesticMarketingPlatformIds } from './marketingCalendar';
export { lunarDayNamesOfMonth } from './lunar';
