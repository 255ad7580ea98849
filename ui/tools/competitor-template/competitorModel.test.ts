import { describe, expect, it } from 'vitest';
import { acceptTemplateDraft, convertV1Draft, shortId, templateDraftDocument } from './competitorModel';

let n = 0;
const uuid = () => `u${(n += 1)}`;

describe('competitor draft', () => {
  it('accepts version 2 only and normalises rows, ratio and results', () => {
    expect(acceptTemplateDraft({ version: 1 })).toBeNull();
    const draft = acceptTemplateDraft(
      {
        version: 2,
        outputRatio: '2:1',
        agentId: '',
        rows: [
          {
            requirement: '换上衣',
            source: { id: 'a', localPath: '/ws/a.png' },
            template: { id: 'b' },
            result: { id: 'r', title: '套版结果 1', state: 'running' },
          },
        ],
      },
      uuid,
    )!;
    expect([draft.outputRatio, draft.agentId]).toEqual(['1:1', '__default']);
    expect(draft.rows[0]).toMatchObject({
      requirement: '换上衣',
      source: { id: 'a', slot: 'source' },
      template: undefined,
      result: { id: 'r', state: 'empty' },
    });
    expect(acceptTemplateDraft({ version: 2, rows: [] }, uuid)!.rows).toHaveLength(1);
  });

  it('converts the single-pair document into one row and a default picture one', () => {
    const draft = convertV1Draft(
      {
        outputRatio: '3:4',
        extraPrompt: '保留背景',
        references: [
          { id: 'p', slot: 'source-product', localPath: '/ws/p.png' },
          { id: 'c', slot: 'competitor-template', localPath: '/ws/c.png' },
        ],
        results: [{ id: 'r', title: '套版结果 1', state: 'ready', sourceUrl: 'x' }],
      },
      uuid,
    )!;
    expect(draft).toMatchObject({
      version: 2,
      outputRatio: '3:4',
      agentId: '__default',
      globalRequirement: '保留背景',
      defaultSource: { id: 'p', rowId: 'default-source' },
    });
    expect(draft.rows).toHaveLength(1);
    expect(draft.rows[0]).toMatchObject({
      requirement: '保留背景',
      source: { id: 'p' },
      template: { id: 'c', slot: 'template' },
      result: { state: 'ready', sourceUrl: 'x' },
    });
  });

  it('stores references without file or preview', () => {
    const stored = templateDraftDocument({
      outputRatio: '1:1',
      agentId: '__default',
      globalRequirement: '',
      rows: [
        {
          id: 'r',
          requirement: '',
          result: { id: 'x', title: '套版结果 1', state: 'empty' },
          source: {
            id: 'a',
            name: 'a',
            mime: 'image/png',
            size: 1,
            localPath: '/ws/a.png',
            previewUrl: 'blob:a',
            rowId: 'r',
            slot: 'source',
            file: { name: 'a', arrayBuffer: () => Promise.resolve(new ArrayBuffer(1)) },
          },
        },
      ],
    });
    expect(stored.rows[0].source).toEqual({
      id: 'a',
      name: 'a',
      mime: 'image/png',
      size: 1,
      localPath: '/ws/a.png',
      previewUrl: '',
      rowId: 'r',
      slot: 'source',
    });
  });

  it.each([
    ['task_1234567890abcdef', '90abcdef'],
    ['task_12345', 'task_12345'],
  ])('short id of %s is %s', (id, short) => expect(shortId(id)).toBe(short));
});
