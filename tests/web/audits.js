// Others' checks of the page: Lighthouse (pinned in package-lock.json) with
// its mobile and desktop presets must score accessibility, best practices
// and SEO 1.0 and keep the Cumulative Layout Shift under 0.1; axe-core finds
// no violation before Start, while listening, and with the reference
// focused.
//
//   node audits.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const site = require('./site');

const [siteDir, , workDir] = process.argv.slice(2);
const categories = ['accessibility', 'best-practices', 'seo', 'performance'];
const mustScoreOne = ['accessibility', 'best-practices', 'seo'];
const largestLayoutShift = 0.1;

/** Lighthouse's ES modules, found where node finds the other packages. */
async function lighthouseModules () {
  const main = require.resolve('lighthouse');
  const desktop = path.join(path.dirname(main), 'config', 'desktop-config.js');
  return {
    lighthouse: (await import(pathToFileURL(main))).default,
    desktopConfig: (await import(pathToFileURL(desktop))).default
  };
}

/** The failing audits of a category, for a message. */
function failures (lhr, category) {
  return lhr.categories[category].auditRefs.map((ref) => lhr.audits[ref.id])
    .filter((audit) => audit.score !== null && audit.score < 1 && audit.scoreDisplayMode !== 'informative'
      && audit.scoreDisplayMode !== 'manual')
    .map((audit) => `${audit.id} (${audit.score})`);
}

async function axeViolations (page) {
  const results = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function main () {
  const { served, browser } = await site.servedWithA440(siteDir, workDir, ['--remote-debugging-port=0']);
  const port = Number(new URL(browser.wsEndpoint()).port);
  const { lighthouse, desktopConfig } = await lighthouseModules();
  const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

  const presets = [['mobile', undefined], ['desktop', desktopConfig]];
  const cases = presets.map(([preset, config]) => [`Lighthouse, ${preset}: accessibility, best practices and SEO 1.0, layout shift under ${largestLayoutShift}`, async () => {
    const { lhr } = await lighthouse(served.origin + '/', { port, output: 'json', logLevel: 'error',
      onlyCategories: categories }, config);
    if (lhr.runtimeError)
      throw new Error(`Lighthouse could not run: ${lhr.runtimeError.code} ${lhr.runtimeError.message}`);
    fs.writeFileSync(path.join(workDir, `lighthouse-${preset}.json`), JSON.stringify(lhr, null, 1));
    const scores = Object.fromEntries(categories.map((c) => [c, lhr.categories[c].score]));
    const shift = lhr.audits['cumulative-layout-shift'].numericValue;
    console.log(`     (${preset}: ${categories.map((c) => `${c} ${scores[c]}`).join(', ')}, CLS ${shift.toFixed(3)})`);
    const problems = mustScoreOne.filter((c) => scores[c] !== 1).map((c) => `${c} ${scores[c]}: ${failures(lhr, c).join(', ')}`);
    if (shift >= largestLayoutShift)
      problems.push(`Cumulative Layout Shift ${shift}`);
    if (problems.length > 0)
      throw new Error(problems.join('; '));
  }]);

  cases.push(['axe-core: no violation before Start, while listening, and with the reference focused', async () => {
    const problems = [];
    for (const viewport of [site.viewports.phone, site.viewports.desktop]) {
      const page = await site.openedIn(browser, served, viewport, (p) => p.setBypassCSP(true));
      await site.tunerDrawn(page);
      await page.addScriptTag({ content: axeSource });
      const where = `${viewport.width}x${viewport.height}`;
      problems.push(...(await axeViolations(page)).map((v) => `${where} before Start: ${v}`));
      await site.listensAndShows(page, 'A');
      problems.push(...(await axeViolations(page)).map((v) => `${where} listening: ${v}`));
      await page.focus('#reference-control');
      problems.push(...(await axeViolations(page)).map((v) => `${where} the reference focused: ${v}`));
      await page.click('#stop');
      await page.close();
    }
    if (problems.length > 0)
      throw new Error(problems.join('\n'));
  }]);

  cases.push(site.closing(browser, served));
  await site.run(cases);
}

main();
