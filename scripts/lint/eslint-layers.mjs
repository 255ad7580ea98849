// ESLint rule `layers/one-way`: every relative import must respect the interface's layers (see layers.mjs).
import fs from 'node:fs';
import path from 'node:path';
import { importViolation, resolveSpecifier } from './layers.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const isFile = (file) => fs.existsSync(file) && fs.statSync(file).isFile();

function check(context, node, source, typeOnly) {
  if (!source || typeof source.value !== 'string') return;
  const from = path.resolve(context.filename);
  const to = resolveSpecifier(from, source.value, isFile);
  if (!to) return;
  const why = importViolation(from, to, root, typeOnly);
  if (why) context.report({ node: source, message: `${why}: '${source.value}'` });
}

const allTypes = (node) =>
  node.importKind === 'type' ||
  node.exportKind === 'type' ||
  (Array.isArray(node.specifiers) &&
    node.specifiers.length > 0 &&
    node.specifiers.every((specifier) => specifier.importKind === 'type' || specifier.exportKind === 'type'));

export default {
  rules: {
    'one-way': {
      meta: { type: 'problem', schema: [], docs: { description: 'imports follow the interface layers' } },
      create(context) {
        return {
          ImportDeclaration: (node) => check(context, node, node.source, allTypes(node)),
          ExportNamedDeclaration: (node) => check(context, node, node.source, allTypes(node)),
          ExportAllDeclaration: (node) => check(context, node, node.source, node.exportKind === 'type'),
          ImportExpression: (node) => check(context, node, node.source.type === 'Literal' ? node.source : null, false),
          CallExpression: (node) => {
            // vi.mock('…') and vi.importActual('…') name modules too.
            const callee = node.callee;
            if (callee.type !== 'MemberExpression' || callee.object.type !== 'Identifier' || callee.object.name !== 'vi') return;
            const first = node.arguments[0];
            if (first && first.type === 'Literal') check(context, node, first, false);
          },
        };
      },
    },
  },
};
